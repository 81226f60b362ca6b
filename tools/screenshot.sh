#!/usr/bin/env bash
# Draws the main window after a sample check into docs/screenshot.png,
# on a virtual X display so the real fonts are used.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
cmake --build "$dir" --target form1screenshot
mkdir -p docs
xvfb-run -a -s "-screen 0 1024x768x24" env QT_QPA_PLATFORM=xcb \
  "$dir/tests/mainwindow/form1screenshot" docs/screenshot.png
