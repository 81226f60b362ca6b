#!/usr/bin/env bash
# The one test command: installs what the tests need, builds, runs every
# test, then the Win32 tests cross-compiled and under Wine, then every test
# again built with the sanitizers, then fuzzes each parser for a short fixed
# time; with ZEVUR_PACKAGE_TEST=1 also tools/package-test.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh build run test fuzz windows-cross
bash tools/build.sh build
ctest --test-dir build --output-on-failure
bash tests/win/run-wine-tests.sh
bash tools/sanitize.sh
bash tools/fuzz.sh
# The Debian package built and installed in clean roots takes about half an
# hour on two busy cores and fetches some 300 MB from the archive, so it
# runs on request only.
if [ "${ZEVUR_PACKAGE_TEST:-0}" = 1 ]; then
  bash tools/package-test.sh
fi
