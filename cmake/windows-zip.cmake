# The Windows download: r94panel.exe, r94sim.exe and r94kiosk.exe (static,
# nothing to put beside them), the README with every document it and
# docs/demo.md point to, and the example configuration, in
# build-win/r94panel-VERSION-windows-x64.zip; and the installer made from the
# same folder with NSIS, build-win/r94panel-setup.exe
# (packaging/windows/r94panel.nsi). Included instead of the install rules
# when cross-building for Windows.
set(R94_ZIP_NAME r94panel-${PROJECT_VERSION}-windows-x64)
set(R94_ZIP_ROOT ${CMAKE_BINARY_DIR}/zip)
set(R94_ZIP_DIR ${R94_ZIP_ROOT}/${R94_ZIP_NAME})
set(R94_ZIP ${CMAKE_BINARY_DIR}/${R94_ZIP_NAME}.zip)
set(R94_ZIP_DOCS ${CMAKE_SOURCE_DIR}/docs/architecture.md ${CMAKE_SOURCE_DIR}/docs/demo.md
  ${CMAKE_SOURCE_DIR}/docs/fleet.md ${CMAKE_SOURCE_DIR}/docs/recording.md
  ${CMAKE_SOURCE_DIR}/docs/kiosk.md)
# The pictures docs/demo.md shows, and the art sheets the README names.
file(GLOB R94_ZIP_SCREENS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/docs/screens/*.png)
file(GLOB R94_ZIP_ART CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/docs/art/*.png)
add_custom_command(OUTPUT ${R94_ZIP}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${R94_ZIP_ROOT} ${R94_ZIP}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${R94_ZIP_DIR}/docs/screens ${R94_ZIP_DIR}/docs/art
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:r94panel> $<TARGET_FILE:r94sim>
    $<TARGET_FILE:r94kiosk> ${R94_ZIP_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/README.md ${R94_ZIP_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy ${R94_ZIP_DOCS} ${R94_ZIP_DIR}/docs
  COMMAND ${CMAKE_COMMAND} -E copy ${R94_ZIP_SCREENS} ${R94_ZIP_DIR}/docs/screens
  COMMAND ${CMAKE_COMMAND} -E copy ${R94_ZIP_ART} ${R94_ZIP_DIR}/docs/art
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/packaging/windows/r94panel.conf
    ${R94_ZIP_DIR}/r94panel.conf.example
  COMMAND ${CMAKE_COMMAND} -E chdir ${R94_ZIP_ROOT}
    ${CMAKE_COMMAND} -E tar cf ${R94_ZIP} --format=zip ${R94_ZIP_NAME}
  DEPENDS r94panel r94sim r94kiosk ${CMAKE_SOURCE_DIR}/README.md ${R94_ZIP_DOCS}
    ${R94_ZIP_SCREENS} ${R94_ZIP_ART} ${CMAKE_SOURCE_DIR}/packaging/windows/r94panel.conf
  COMMENT "Packing ${R94_ZIP_NAME}.zip"
  VERBATIM)
add_custom_target(r94panel_zip ALL DEPENDS ${R94_ZIP})

find_program(R94_MAKENSIS makensis REQUIRED)
set(R94_SETUP ${CMAKE_BINARY_DIR}/r94panel-setup.exe)
set(R94_NSI ${CMAKE_SOURCE_DIR}/packaging/windows/r94panel.nsi)
# makensis takes the folder with backslashes, as its File lines join them.
string(REPLACE "/" "\\" R94_ZIP_DIR_NSIS "${R94_ZIP_DIR}")
add_custom_command(OUTPUT ${R94_SETUP}
  COMMAND ${R94_MAKENSIS} -V2 -DVERSION=${PROJECT_VERSION} -DSTAGE=${R94_ZIP_DIR_NSIS}
    -DOUTFILE=${R94_SETUP} ${R94_NSI}
  DEPENDS ${R94_ZIP} ${R94_NSI}
  COMMENT "Making r94panel-setup.exe"
  VERBATIM)
add_custom_target(r94panel_setup ALL DEPENDS ${R94_SETUP})
