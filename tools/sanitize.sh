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

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir "$dir" --output-on-failure -LE no-sanitizer
