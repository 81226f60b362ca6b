#!/usr/bin/env bash
# Takes docs/screenshot.png from the real program: on the desktop test bed
# (tools/desktop-testbed.sh), a screen just large enough for the window and
# the panel, a copy of it checks the demo statistics page
# (tools/statistics-server.sh), the warning is answered, and the screen is
# captured with the window, the tray icon and the icon's tip.
#   bash tools/screenshot.sh [BUILD_DIR] [OUTPUT]
set -euo pipefail
cd "$(dirname "$0")/.."
dir=$(cd "${1:-build}" && pwd)
output=$(realpath -m "${2:-docs/screenshot.png}")
cmake --build "$dir" --target zevur-ezaz zevur-demo-settings zevur-e2e-fields
mkdir -p "$(dirname "$output")"
exec bash tools/desktop-testbed.sh --size 560x520 -- \
  env ZEVUR_BINARY="$dir/src/zevur-ezaz" ZEVUR_SETTINGS_TOOL="$dir/tools/zevur-demo-settings" \
      ZEVUR_FIELDS_TOOL="$dir/tests/e2e/zevur-e2e-fields" \
  bash tools/screenshot-scene.sh "$output" "$dir/e2e-artifacts/screenshot"
