# Build variants that look for memory and undefined-behaviour faults.
#
# ZEVUR_SANITIZE: everything (program, libraries, tests) is built with
# AddressSanitizer and UndefinedBehaviorSanitizer; any report ends the
# program (tools/sanitize.sh).
#
# ZEVUR_FUZZ: clang only. The code is instrumented for libFuzzer and the
# sanitizers, and the targets in fuzz/ are added (tools/fuzz.sh). Configure
# it with ZEVUR_BUILD_TESTS=OFF and build only the fuzz targets.
option(ZEVUR_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(ZEVUR_FUZZ "Build the libFuzzer targets (clang only)" OFF)

if(ZEVUR_SANITIZE AND ZEVUR_FUZZ)
  message(FATAL_ERROR "ZEVUR_SANITIZE and ZEVUR_FUZZ are separate builds")
endif()

set(ZEVUR_SANITIZER_FLAGS
  -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)

if(ZEVUR_SANITIZE)
  add_compile_options(${ZEVUR_SANITIZER_FLAGS})
  add_link_options(-fsanitize=address,undefined)
endif()

if(ZEVUR_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "ZEVUR_FUZZ needs clang (CXX=clang++)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link ${ZEVUR_SANITIZER_FLAGS})
  add_link_options(-fsanitize=address,undefined)
  # Targets are resolved when the build is generated, so the folder may
  # come before the libraries it links.
  add_subdirectory(${CMAKE_CURRENT_LIST_DIR}/../fuzz ${CMAKE_BINARY_DIR}/fuzz)
endif()
