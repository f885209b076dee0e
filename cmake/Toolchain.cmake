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
if(ORVANTA_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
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
