#!/usr/bin/env bash
# Builds the program and its tests with AddressSanitizer and
# UndefinedBehaviorSanitizer into ./build-asan (or the folder given as $1)
# and runs the tests there. Any sanitizer report fails the test it came from.
# A test that cannot run instrumented (one that drives another program that
# must be built normally) carries the ctest label "no-sanitizer" and is left out.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build-asan}

cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZEVUR_SANITIZE=ON
cmake --build "$dir" -j2

# intercept_tls_get_addr=0: the sanitizer runtime of GCC 12 (and LLVM up to
# 16) takes a dynamic TLS block that malloc happens to place 16 bytes into a
# page for a glibc 2.19 TLS header and reads its bounds from the words before
# it. The leak check then walks garbage and dies ("Tracer caught signal 11",
# "DTLS n at 0x...a96-0x8000..."). Here that block is libjpeg's, loaded with
# Qt's JPEG plugin when a window decodes the banner; whether malloc puts it on
# that offset depends on the machine, so it came and went. Without the
# interceptor, dynamic TLS of libraries loaded at run time is not scanned for
# pointers; our code keeps none there, and the heap, stacks and static TLS are
# scanned as before.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1:intercept_tls_get_addr=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir "$dir" --output-on-failure -LE no-sanitizer
