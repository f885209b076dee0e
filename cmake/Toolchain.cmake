# Compiler launcher, linker and sanitizer settings shared by every target.

find_program(ORVANTA_CCACHE ccache)
if(ORVANTA_CCACHE)
  set(CMAKE_CXX_COMPILER_LAUNCHER "${ORVANTA_CCACHE}")
endif()

find_program(ORVANTA_MOLD mold)
if(ORVANTA_MOLD)
  add_link_options(-fuse-ld=mold)
endif()

if(ORVANTA_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
if(ORVANTA_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "ORVANTA_FUZZ needs clang (libFuzzer): configure with -DCMAKE_CXX_COMPILER=clang++")
  endif()
  # Every library gets the coverage instrumentation libFuzzer steers by; only the fuzz targets link its main.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  # clang 14's function-type check emits data its assembler cannot encode for some functions ("Cannot
  # represent a difference across sections"); the other undefined-behaviour checks stay.
  add_compile_options(-fno-sanitize=function)
  add_link_options(-fsanitize=address,undefined)
endif()
if(ORVANTA_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  # g++ warns that ThreadSanitizer does not model std::atomic_thread_fence, which Asio's headers use; the
  # warning names their code, not ours, and a race it hid would still be reported at the memory it touches.
  # Its instrumentation also makes g++ 12 report std::optional<std::string> members as maybe uninitialised
  # where the plain build does not; that one stays a warning in this build.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-Wno-tsan -Wno-error=maybe-uninitialized)
  endif()
  add_link_options(-fsanitize=thread)
endif()

# Warnings as errors apply to our own code only; third-party headers come in as system includes.
# Designated initialisers leave optional members at their defaults on purpose (command records), so the
# missing-initialiser warning is off.
set(ORVANTA_WARNINGS -Wall -Wextra -Werror -Wno-missing-field-initializers)
# g++ 12's optimiser at -O3 (Release) raises false -Wrestrict, -Warray-bounds and -Wstringop-* reports
# inside the standard library's string and vector code; there they stay warnings, not errors, so every
# build type a user may pick compiles. Every other warning, and these in the other build types, still fail.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  list(APPEND ORVANTA_WARNINGS
       "$<$<CONFIG:Release,MinSizeRel>:-Wno-error=restrict;-Wno-error=array-bounds;-Wno-error=stringop-overflow;-Wno-error=stringop-overread;-Wno-error=maybe-uninitialized>")
endif()
# clang warns about other things than g++; the g++ builds hold the code to its warnings, the fuzz build
# only reports them.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  list(APPEND ORVANTA_WARNINGS -Wno-error)
endif()
