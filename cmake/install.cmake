# Install rules: the two programs, their manual pages, the desktop entry and
# its icon, the kiosk session with its systemd unit, the example
# configuration and the documents. `make install` (PREFIX, DESTDIR) and the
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
install(FILES README.md docs/demo.md docs/fleet.md docs/recording.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
