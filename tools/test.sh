#!/usr/bin/env bash
# The one test command: installs what the tests need, builds, runs every
# test, then runs them again built with the sanitizers, then fuzzes each
# parser for a short fixed time.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
bash tools/build.sh build
ctest --test-dir build --output-on-failure
bash tools/sanitize.sh
bash tools/fuzz.sh
