# Install rules: the two programs, their manual pages, the desktop entry and
# its icon, the kiosk session with its systemd unit, the configuration
# (/etc/r94panel.conf, and the example) and the documents. `make install` (PREFIX, DESTDIR) and the
# Debian package (packaging/deb/make-deb.sh) both go through them. Paths
# written into the files (the unit's ExecStart, the desktop entry's Exec)
# come from CMAKE_INSTALL_PREFIX as configured.
include(GNUInstallDirs)

set(R94_SYSTEMD_UNITDIR "lib/systemd/system" CACHE STRING
  "Folder of the kiosk's systemd unit (relative: under the prefix)")
set(R94_DIST ${CMAKE_BINARY_DIR}/dist)
set(R94_KIOSK_DIR ${CMAKE_INSTALL_FULL_LIBEXECDIR}/r94panel)
# The session finds r94panel from its own place, so an unpacked tree runs too.
file(RELATIVE_PATH R94_KIOSK_TO_BIN ${R94_KIOSK_DIR} ${CMAKE_INSTALL_FULL_BINDIR})

configure_file(docs/man/r94panel.1.in ${R94_DIST}/r94panel.1 @ONLY)
configure_file(docs/man/r94sim.1.in ${R94_DIST}/r94sim.1 @ONLY)
configure_file(packaging/r94panel.desktop.in ${R94_DIST}/r94panel.desktop @ONLY)
configure_file(packaging/r94panel-kiosk@.service.in ${R94_DIST}/r94panel-kiosk@.service @ONLY)
configure_file(packaging/r94panel-kiosk.in ${R94_DIST}/r94panel-kiosk @ONLY
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
  WORLD_READ WORLD_EXECUTE)

# The icon: the selector switch cut from the panel the core draws.
add_executable(r94icon tools/icon.cpp)
target_link_libraries(r94icon PRIVATE r94core)
add_custom_command(OUTPUT ${R94_DIST}/r94panel.svg
  COMMAND r94icon ${R94_DIST}/r94panel.svg
  DEPENDS r94icon
  COMMENT "Drawing the icon"
  VERBATIM)
add_custom_target(r94panel_icon ALL DEPENDS ${R94_DIST}/r94panel.svg)

install(TARGETS r94panel r94sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${R94_DIST}/r94panel.1 ${R94_DIST}/r94sim.1
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${R94_DIST}/r94panel.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${R94_DIST}/r94panel.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(PROGRAMS ${R94_DIST}/r94panel-kiosk DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/r94panel)
install(FILES ${R94_DIST}/r94panel-kiosk@.service DESTINATION ${R94_SYSTEMD_UNITDIR})
install(FILES packaging/r94panel.conf DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
# The documents keep the tree's layout (README.md beside docs/), so every
# path they name, and the screen pictures docs/demo.md shows, are there too.
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES docs/architecture.md docs/demo.md docs/fleet.md docs/kiosk.md docs/recording.md
  DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)
install(DIRECTORY docs/screens DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs FILES_MATCHING PATTERN "*.png")
# The MTConnect agent's description of the grinder, and an agent.cfg that
# names it by this path.
install(FILES docs/mtconnect/Devices.xml docs/mtconnect/agent.cfg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/r94panel/mtconnect)

# The terminal reads the machine's configuration from /etc whatever the
# prefix. One already there is the machine's own: a new install leaves it.
install(CODE "set(R94_CONF_EXAMPLE \"${CMAKE_CURRENT_SOURCE_DIR}/packaging/r94panel.conf\")")
install(CODE [[
  set(conf "$ENV{DESTDIR}/etc/r94panel.conf")
  if(EXISTS "${conf}" OR IS_SYMLINK "${conf}")
    message(STATUS "Kept: ${conf}")
  else()
    # file(INSTALL) puts DESTDIR before the folder itself.
    file(INSTALL DESTINATION "/etc" TYPE FILE FILES "${R94_CONF_EXAMPLE}"
      PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  endif()
]])
