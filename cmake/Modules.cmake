# Helpers that define one static library per module and one test executable per module.
#
#   orvanta_module(NAME <target> DIR <dir under Sources> [DEPS <targets...>] [PRIVATE_DEPS <targets...>])
#   orvanta_test(NAME <target> DIR <dir under Tests> DEPS <targets...> [INCLUDES <system include dirs...>])
#
# Sources are every .cpp in the module folder (recursively), so adding a file needs no CMake edit.

function(orvanta_module)
  cmake_parse_arguments(M "" "NAME;DIR" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/Sources/${M_DIR}/*.cpp")
  file(GLOB_RECURSE hdrs CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/Sources/${M_DIR}/*.h")
  if(NOT srcs)
    # A module with headers only so far still needs one translation unit to be a static library.
    set(srcs "${PROJECT_SOURCE_DIR}/cmake/Empty.cpp")
  endif()
  add_library(${M_NAME} STATIC ${srcs} ${hdrs})
  target_include_directories(${M_NAME} PUBLIC "${PROJECT_SOURCE_DIR}/Sources")
  target_compile_options(${M_NAME} PRIVATE ${ORVANTA_WARNINGS})
  target_link_libraries(${M_NAME} PUBLIC ${M_DEPS} PRIVATE ${M_PRIVATE_DEPS})
endfunction()

function(orvanta_test)
  cmake_parse_arguments(T "" "NAME;DIR" "DEPS;INCLUDES" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/Tests/${T_DIR}/*.cpp")
  if(NOT srcs)
    return()
  endif()
  add_executable(${T_NAME} ${srcs})
  target_compile_options(${T_NAME} PRIVATE ${ORVANTA_WARNINGS})
  target_include_directories(${T_NAME} SYSTEM PRIVATE ${T_INCLUDES})
  target_link_libraries(${T_NAME} PRIVATE ${T_DEPS} OrvantaTestSupport GTest::gtest GTest::gmock GTest::gtest_main)
  target_precompile_headers(${T_NAME} PRIVATE <gtest/gtest.h> <string> <vector>)
  gtest_discover_tests(${T_NAME} TEST_PREFIX "${T_NAME}." DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "ORVANTA_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()

# A plug-in bundle built in the build tree: the folder <OUTPUT_DIR>/<NAME>.plugin holding <NAME>.so and
# manifest.json. The shared object links no module of ours: a host that loads plug-ins exports those symbols.
#
#   orvanta_plugin_bundle(NAME <Name> SOURCES <files...> [MANIFEST <manifest.json>] [OUTPUT_DIR <dir>]
#                         [TARGET <target name>] [DEFINITIONS <compile definitions...>])
function(orvanta_plugin_bundle)
  cmake_parse_arguments(P "" "NAME;MANIFEST;OUTPUT_DIR;TARGET" "SOURCES;DEFINITIONS" ${ARGN})
  if(NOT P_OUTPUT_DIR)
    set(P_OUTPUT_DIR "${CMAKE_BINARY_DIR}/PlugIns")
  endif()
  if(NOT P_TARGET)
    set(P_TARGET "${P_NAME}Plugin")
  endif()
  set(bundle "${P_OUTPUT_DIR}/${P_NAME}.plugin")
  add_library(${P_TARGET} MODULE ${P_SOURCES})
  set_target_properties(${P_TARGET} PROPERTIES PREFIX "" OUTPUT_NAME "${P_NAME}" SUFFIX ".so"
                        LIBRARY_OUTPUT_DIRECTORY "${bundle}")
  target_include_directories(${P_TARGET} PRIVATE "${PROJECT_SOURCE_DIR}/Sources")
  target_compile_definitions(${P_TARGET} PRIVATE ${P_DEFINITIONS})
  target_compile_options(${P_TARGET} PRIVATE ${ORVANTA_WARNINGS})
  if(P_MANIFEST)
    configure_file("${P_MANIFEST}" "${bundle}/manifest.json" COPYONLY)
  endif()
endfunction()
