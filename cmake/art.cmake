# Build-time art: tools/artc.cpp compiles the text sources under assets/ into
# the data of src/graphics/art.h. Editing a source rebuilds the data; a source
# with a wrong size or legend stops the build at its file and line.
set(R94_ART_SOURCES
  assets/fonts/system.txt
  assets/fonts/small.txt
  assets/fonts/large.txt
  assets/fonts/symbol.txt
  assets/panel/keys.txt
  assets/panel/switch.txt
  assets/panel/knobs.txt
  assets/logo.txt)
list(TRANSFORM R94_ART_SOURCES PREPEND ${CMAKE_SOURCE_DIR}/ OUTPUT_VARIABLE R94_ART_SOURCE_PATHS)

# Cross-building, the art compiler is a program of the build machine, built
# beforehand and named by R94_HOST_ARTC.
if(CMAKE_CROSSCOMPILING)
  if(NOT R94_HOST_ARTC)
    message(FATAL_ERROR "cross-building needs -DR94_HOST_ARTC=<the art compiler built for this machine>")
  endif()
  add_executable(r94artc IMPORTED)
  set_target_properties(r94artc PROPERTIES IMPORTED_LOCATION ${R94_HOST_ARTC})
else()
  add_executable(r94artc tools/artc.cpp)
endif()

set(R94_ART_GENERATED ${CMAKE_BINARY_DIR}/generated/art_data.cpp)
add_custom_command(
  OUTPUT ${R94_ART_GENERATED}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND r94artc -o ${R94_ART_GENERATED} ${R94_ART_SOURCES}
  DEPENDS r94artc ${R94_ART_SOURCE_PATHS}
  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
  COMMENT "Compiling the art sources"
  VERBATIM)
add_custom_target(r94art_sources DEPENDS ${R94_ART_GENERATED})

# The review sheet (make art-sheet): every glyph and image at 1:1 and enlarged,
# written as PNG into docs/art/.
if(NOT CMAKE_CROSSCOMPILING)
  find_package(PNG REQUIRED)
  add_executable(r94artsheet tools/artsheet.cpp)
  # Only the art data is taken from the core library.
  target_link_libraries(r94artsheet PRIVATE r94core PNG::PNG)
endif()
