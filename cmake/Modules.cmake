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
  orvanta_unity_register(${M_NAME})
endfunction()

# The window's include root, made in the build folder: a link to each folder of Sources/, except that the
# engine's folder (`engine_dir`) holds links to the entries named after it alone (files or folders, relative to
# it): the engine's public surface. The window compiles against this root instead of Sources/, so a window file
# that includes an engine-private header does not compile. Sets ORVANTA_PUBLIC_INCLUDE_ROOT in the caller's scope.
function(orvanta_public_include_root engine_dir)
  set(root "${CMAKE_BINARY_DIR}/PublicInclude")
  file(REMOVE_RECURSE "${root}")
  file(MAKE_DIRECTORY "${root}")
  file(GLOB entries RELATIVE "${PROJECT_SOURCE_DIR}/Sources" "${PROJECT_SOURCE_DIR}/Sources/*")
  foreach(entry IN LISTS entries)
    if(IS_DIRECTORY "${PROJECT_SOURCE_DIR}/Sources/${entry}" AND NOT entry STREQUAL engine_dir)
      file(CREATE_LINK "${PROJECT_SOURCE_DIR}/Sources/${entry}" "${root}/${entry}" SYMBOLIC)
    endif()
  endforeach()
  foreach(entry IN LISTS ARGN)
    set(source "${PROJECT_SOURCE_DIR}/Sources/${engine_dir}/${entry}")
    if(NOT EXISTS "${source}")
      message(FATAL_ERROR "The engine's public surface names ${engine_dir}/${entry}, which does not exist")
    endif()
    cmake_path(GET entry PARENT_PATH parent)
    file(MAKE_DIRECTORY "${root}/${engine_dir}/${parent}")
    file(CREATE_LINK "${source}" "${root}/${engine_dir}/${entry}" SYMBOLIC)
  endforeach()
  set(ORVANTA_PUBLIC_INCLUDE_ROOT "${root}" PARENT_SCOPE)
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
  orvanta_unity_register(${T_NAME})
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

# Unity build (ORVANTA_UNITY_BUILD): each module and test target compiles its .cpp files in batches of
# ORVANTA_UNITY_BATCH_SIZE, one translation unit per batch. Most of a file's cost at -O0 under the sanitizers is
# the headers it shares with its neighbours (nlohmann/json's templates, GoogleTest, the standard library), parsed,
# instantiated and instrumented once per translation unit; a batch pays for them once.
#
# CMake's own UNITY_BUILD names each file by its absolute path, so a clone at another path would miss every entry
# of a shared compiler cache; these batches name their files relative to the batch, which stays the same in any
# clone whose build folder sits at the same place inside it.
#
# A file compiles alone when it has options, definitions or include folders of its own, or
# SKIP_UNITY_BUILD_INCLUSION (files that include themselves, such as Highway's per-target loops, or whose
# file-local names collide with a neighbour's).
option(ORVANTA_UNITY_BUILD "Compile each module's and test suite's files in batches" OFF)
set(ORVANTA_UNITY_BATCH_SIZE 8 CACHE STRING "Files per batch of a unity build")

function(orvanta_unity_register target)
  set_property(GLOBAL APPEND PROPERTY ORVANTA_UNITY_TARGETS ${target})
endfunction()

function(orvanta_unity_write_batch target index)
  set(files ${ARGN})
  list(LENGTH files count)
  if(count LESS 2)
    return()
  endif()
  set(batch "${CMAKE_BINARY_DIR}/Unity/${target}/Batch${index}.cpp")
  set(content "// Generated by orvanta_unity_apply (cmake/Modules.cmake).\n")
  foreach(file IN LISTS files)
    file(RELATIVE_PATH relative "${CMAKE_BINARY_DIR}/Unity/${target}" "${file}")
    string(APPEND content "#include \"${relative}\"\n")
  endforeach()
  file(CONFIGURE OUTPUT "${batch}" CONTENT "${content}")
  set_source_files_properties(${files} TARGET_DIRECTORY ${target} PROPERTIES HEADER_FILE_ONLY ON)
  target_sources(${target} PRIVATE "${batch}")
  # g++ reports a type with internal linkage inside another entity (a coroutine's frame, a member) when the two
  # are in an included file, because in a header that would break the one-definition rule across translation
  # units. A batch includes its .cpp files, whose file-local types are used only there.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    set_source_files_properties("${batch}" TARGET_DIRECTORY ${target} PROPERTIES COMPILE_OPTIONS -Wno-subobject-linkage)
  endif()
endfunction()

# Called once, after every target and every source file property is defined.
function(orvanta_unity_apply)
  if(NOT ORVANTA_UNITY_BUILD)
    return()
  endif()
  get_property(targets GLOBAL PROPERTY ORVANTA_UNITY_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(sources ${target} SOURCES)
    get_target_property(directory ${target} SOURCE_DIR)
    set(batch)
    set(index 0)
    foreach(source IN LISTS sources)
      if(NOT source MATCHES "\\.cpp$")
        continue()
      endif()
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${directory}" NORMALIZE OUTPUT_VARIABLE path)
      set(alone FALSE)
      foreach(property COMPILE_OPTIONS COMPILE_DEFINITIONS COMPILE_FLAGS INCLUDE_DIRECTORIES
                       SKIP_UNITY_BUILD_INCLUSION HEADER_FILE_ONLY GENERATED)
        get_source_file_property(value "${path}" TARGET_DIRECTORY ${target} ${property})
        if(value)
          set(alone TRUE)
        endif()
      endforeach()
      if(alone)
        continue()
      endif()
      list(APPEND batch "${path}")
      list(LENGTH batch count)
      if(count EQUAL ORVANTA_UNITY_BATCH_SIZE)
        orvanta_unity_write_batch(${target} ${index} ${batch})
        math(EXPR index "${index} + 1")
        set(batch)
      endif()
    endforeach()
    orvanta_unity_write_batch(${target} ${index} ${batch})
  endforeach()
endfunction()
