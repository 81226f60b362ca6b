#!/usr/bin/env bash
# The one test command: installs what the tests need, builds, runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
bash tools/build.sh build
ctest --test-dir build --output-on-failure
