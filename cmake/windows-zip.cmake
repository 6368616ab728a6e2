# The Windows download: r94panel.exe and r94sim.exe (static, nothing to put
# beside them), the README, the documents and the example configuration, in
# build-win/r94panel-VERSION-windows-x64.zip. Included instead of the install
# rules when cross-building for Windows.
set(R94_ZIP_NAME r94panel-${PROJECT_VERSION}-windows-x64)
set(R94_ZIP_ROOT ${CMAKE_BINARY_DIR}/zip)
set(R94_ZIP_DIR ${R94_ZIP_ROOT}/${R94_ZIP_NAME})
set(R94_ZIP ${CMAKE_BINARY_DIR}/${R94_ZIP_NAME}.zip)
set(R94_ZIP_DOCS ${CMAKE_SOURCE_DIR}/docs/demo.md ${CMAKE_SOURCE_DIR}/docs/architecture.md)
add_custom_command(OUTPUT ${R94_ZIP}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${R94_ZIP_ROOT} ${R94_ZIP}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${R94_ZIP_DIR}/docs
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:r94panel> $<TARGET_FILE:r94sim> ${R94_ZIP_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/README.md ${R94_ZIP_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy ${R94_ZIP_DOCS} ${R94_ZIP_DIR}/docs
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/packaging/windows/r94panel.conf
    ${R94_ZIP_DIR}/r94panel.conf.example
  COMMAND ${CMAKE_COMMAND} -E chdir ${R94_ZIP_ROOT}
    ${CMAKE_COMMAND} -E tar cf ${R94_ZIP} --format=zip ${R94_ZIP_NAME}
  DEPENDS r94panel r94sim ${CMAKE_SOURCE_DIR}/README.md ${R94_ZIP_DOCS}
    ${CMAKE_SOURCE_DIR}/packaging/windows/r94panel.conf
  COMMENT "Packing ${R94_ZIP_NAME}.zip"
  VERBATIM)
add_custom_target(r94panel_zip ALL DEPENDS ${R94_ZIP})
