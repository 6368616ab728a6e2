# Network publishing (src/fleet): MQTT through libmosquitto, the read-only
# view through libmicrohttpd, JSON by nlohmann-json, pictures by libpng, the
# MTConnect adapter on plain sockets (platform/net.h).
# Included once from the top CMakeLists.txt, after the programs and tests.
# Without it (R94_FLEET off) fleet_off.cpp stands in for all of it.
if(NOT R94_FLEET)
  add_library(r94fleet STATIC ${CMAKE_CURRENT_LIST_DIR}/fleet_off.cpp)
  target_include_directories(r94fleet PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(r94fleet PUBLIC r94core)
  target_link_libraries(r94app PUBLIC r94fleet)
  return()
endif()
# For Windows the same libraries come cross-built from Debian's sources
# (scripts/fleet-mingw.sh), with OpenSSL under libmosquitto's TLS.
if(WIN32)
  set(R94_FLEET_DEPS "" CACHE PATH "Network publishing's libraries for Windows (scripts/fleet-mingw.sh)")
  if(NOT EXISTS ${R94_FLEET_DEPS}/.done)
    message(FATAL_ERROR "R94_FLEET_DEPS: no libraries in '${R94_FLEET_DEPS}' (scripts/fleet-mingw.sh)")
  endif()
  # zlib from Debian's libz-mingw-w64-dev, the static one: no zlib1.dll beside the program.
  find_library(R94_ZLIB_STATIC NAMES libz.a REQUIRED)
  set(R94_FLEET_LIBS)
  foreach(lib mosquitto microhttpd png16 ssl crypto)
    add_library(r94dep_${lib} STATIC IMPORTED)
    set_target_properties(r94dep_${lib} PROPERTIES
      IMPORTED_LOCATION ${R94_FLEET_DEPS}/lib/lib${lib}.a
      INTERFACE_INCLUDE_DIRECTORIES ${R94_FLEET_DEPS}/include)
    list(APPEND R94_FLEET_LIBS r94dep_${lib})
  endforeach()
  set_target_properties(r94dep_mosquitto PROPERTIES INTERFACE_COMPILE_DEFINITIONS LIBMOSQUITTO_STATIC)
  # What OpenSSL takes of Windows: sockets, the certificate store's calls, GDI for its entropy.
  list(APPEND R94_FLEET_LIBS ${R94_ZLIB_STATIC} ws2_32 crypt32 gdi32)
else()
  pkg_check_modules(MOSQUITTO REQUIRED IMPORTED_TARGET libmosquitto)
  pkg_check_modules(MICROHTTPD REQUIRED IMPORTED_TARGET libmicrohttpd)
  find_package(PNG REQUIRED)
  find_package(nlohmann_json 3 REQUIRED)
  set(R94_FLEET_LIBS PkgConfig::MOSQUITTO PkgConfig::MICROHTTPD PNG::PNG
    nlohmann_json::nlohmann_json)
endif()

file(GLOB R94_FLEET_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
list(FILTER R94_FLEET_SOURCES EXCLUDE REGEX "fleet_off\\.cpp$")
if(WIN32)
  # The MTConnect adapter's sockets are POSIX only so far.
  list(FILTER R94_FLEET_SOURCES EXCLUDE REGEX "mtconnect\\.cpp$")
endif()
add_library(r94fleet STATIC ${R94_FLEET_SOURCES})
target_include_directories(r94fleet PUBLIC ${CMAKE_SOURCE_DIR}/src)
# /metrics names the version.
target_compile_definitions(r94fleet PRIVATE R94_VERSION="${PROJECT_VERSION}")
target_link_libraries(r94fleet PUBLIC r94core r94platform ${R94_FLEET_LIBS} Threads::Threads)
if(WIN32)
  target_compile_definitions(r94fleet PRIVATE NOMINMAX WIN32_LEAN_AND_MEAN _WIN32_WINNT=0x0A00
    R94_NO_MTCONNECT)
endif()

# A layer beside the simulator, above the core and the platform: the main
# loop (the application) hands it the snapshot.
target_link_libraries(r94app PUBLIC r94fleet)
# The end-to-end tests read the state documents and decode the pictures;
# they start Debian's broker, its clients and Chromium.
if(TARGET r94_e2e)
  find_program(R94_MOSQUITTO mosquitto PATHS /usr/sbin /sbin)
  find_program(R94_MOSQUITTO_SUB mosquitto_sub)
  find_program(R94_CHROMIUM NAMES chromium chromium-browser)
  # The operations paths' scraper and its checker (Debian's prometheus).
  find_program(R94_PROMETHEUS prometheus)
  find_program(R94_PROMTOOL promtool)
  target_link_libraries(r94_e2e PRIVATE PNG::PNG nlohmann_json::nlohmann_json)
  # The MTConnect agent is built from the sources among the test peers,
  # beside the project's folder, into a cache in the build folder.
  set(R94_PEERS_DIR ${CMAKE_SOURCE_DIR}/../shared/peers CACHE PATH
    "The test peers built from source (the MTConnect agent)")
  target_compile_definitions(r94_e2e PRIVATE
    R94_MOSQUITTO_BIN="${R94_MOSQUITTO}" R94_MOSQUITTO_SUB_BIN="${R94_MOSQUITTO_SUB}"
    R94_CHROMIUM_BIN="${R94_CHROMIUM}" R94_PROMETHEUS_BIN="${R94_PROMETHEUS}"
    R94_PROMTOOL_BIN="${R94_PROMTOOL}" R94_PEERS_DIR="${R94_PEERS_DIR}"
    R94_PEERS_CACHE="${CMAKE_BINARY_DIR}/peers"
    R94_DEVICES_XML="${CMAKE_SOURCE_DIR}/docs/mtconnect/Devices.xml")
  # Built with the tests, not by the first test to need it, so that its
  # minute or two never counts against a test's time; once built it stays.
  set(R94_AGENT_BUILD ${R94_PEERS_DIR}/mtconnect-agent/build.sh)
  if(EXISTS ${R94_AGENT_BUILD})
    set(R94_AGENT_CACHE ${CMAKE_BINARY_DIR}/peers/mtconnect-agent)
    add_custom_command(OUTPUT ${R94_AGENT_CACHE}/build/agent/agent
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/peers
      COMMAND flock ${R94_AGENT_CACHE}.lock ${R94_AGENT_BUILD} ${R94_AGENT_CACHE}
      COMMENT "Building the MTConnect agent of the tests (once)"
      VERBATIM)
    add_custom_target(mtconnect_agent ALL DEPENDS ${R94_AGENT_CACHE}/build/agent/agent)
  endif()
  # docs/fleet.md's scrape configuration and alert rules, as written.
  add_test(NAME docs_prometheus_example
    COMMAND ${CMAKE_SOURCE_DIR}/tests/docs_prometheus_example_test.sh ${CMAKE_SOURCE_DIR}/docs/fleet.md
      ${R94_PROMTOOL})
  set_tests_properties(docs_prometheus_example PROPERTIES LABELS e2e)
endif()
# The Windows build's publishing under wine, against the same broker and curl.
if(TARGET r94_e2e_wine)
  target_link_libraries(r94_e2e_wine PRIVATE PNG::PNG nlohmann_json::nlohmann_json)
  target_compile_definitions(r94_e2e_wine PRIVATE
    R94_MOSQUITTO_BIN="${R94_MOSQUITTO}" R94_MOSQUITTO_SUB_BIN="${R94_MOSQUITTO_SUB}")
endif()
if(TARGET bench_fleet)
  target_link_libraries(bench_fleet PRIVATE r94app)
endif()
