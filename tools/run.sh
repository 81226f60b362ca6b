#!/usr/bin/env bash
# Installs what is needed, builds, and starts the program.
#   bash tools/run.sh          the program, with your own settings
#   bash tools/run.sh --demo   a copy of it checking a local statistics page
# Works as root and, for a normal user, through sudo (only for apt-get).
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" = "--demo" ]; then
  bash tools/deps.sh build run demo
  bash tools/build.sh build
  exec bash tools/demo/demo.sh build
fi
bash tools/deps.sh build run
bash tools/build.sh build
exec build/src/zevur-ezaz
