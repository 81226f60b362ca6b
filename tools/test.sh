#!/usr/bin/env bash
# The one test command: installs what the tests need, builds, runs every
# test, then the Win32 tests cross-compiled and under Wine, then every test
# again built with the sanitizers, then fuzzes each parser for a short fixed
# time.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh build run test fuzz windows-cross
bash tools/build.sh build
ctest --test-dir build --output-on-failure
bash tests/win/run-wine-tests.sh
bash tools/sanitize.sh
bash tools/fuzz.sh
