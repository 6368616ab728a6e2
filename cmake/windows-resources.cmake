# The programs' Windows resources (packaging/windows/program.*.in): the
# manifest (UTF-8 as the code page, long paths, per-monitor DPI, Windows 10
# and 11), the version, and the terminal's icon, drawn at build time from
# the panel by the icon tool (tools/icon.cpp) built for this machine and
# named by R94_HOST_ICON. Included when cross-building for Windows.
enable_language(RC)
if(NOT R94_HOST_ICON)
  message(FATAL_ERROR "cross-building needs -DR94_HOST_ICON=<the icon tool built for this machine>")
endif()
set(R94_RES ${CMAKE_BINARY_DIR}/resources)
add_custom_command(OUTPUT ${R94_RES}/r94panel.ico
  COMMAND ${CMAKE_COMMAND} -E make_directory ${R94_RES}
  COMMAND ${R94_HOST_ICON} ${R94_RES}/r94panel.ico
  DEPENDS ${R94_HOST_ICON}
  COMMENT "Drawing the icon"
  VERBATIM)
add_custom_target(r94panel_ico DEPENDS ${R94_RES}/r94panel.ico)

set(R94_RC_VERSION ${PROJECT_VERSION})
string(REPLACE "." "," R94_RC_VERSION_COMMAS ${PROJECT_VERSION})
foreach(program r94panel r94sim)
  set(R94_RC_NAME ${program})
  set(R94_RC_MANIFEST ${R94_RES}/${program}.manifest)
  if(program STREQUAL r94panel)
    set(R94_RC_DESCRIPTION "Operator terminal of the R94 grinding machine controller")
    set(R94_RC_ICON "1 ICON \"${R94_RES}/r94panel.ico\"")
  else()
    set(R94_RC_DESCRIPTION "Simulator of the R94 grinding machine controller")
    set(R94_RC_ICON "")
  endif()
  configure_file(${CMAKE_SOURCE_DIR}/packaging/windows/program.manifest.in ${R94_RC_MANIFEST} @ONLY)
  configure_file(${CMAKE_SOURCE_DIR}/packaging/windows/program.rc.in ${R94_RES}/${program}.rc @ONLY)
  target_sources(${program} PRIVATE ${R94_RES}/${program}.rc)
  set_source_files_properties(${R94_RES}/${program}.rc PROPERTIES OBJECT_DEPENDS ${R94_RC_MANIFEST})
endforeach()
set_property(SOURCE ${R94_RES}/r94panel.rc APPEND PROPERTY OBJECT_DEPENDS ${R94_RES}/r94panel.ico)
add_dependencies(r94panel r94panel_ico)
