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
