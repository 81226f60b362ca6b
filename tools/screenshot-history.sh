#!/usr/bin/env bash
# Takes docs/history.png, the history window of the real program, on the
# desktop test bed (tools/desktop-testbed.sh): see screenshot-history-scene.sh.
#   bash tools/screenshot-history.sh [BUILD_DIR] [OUTPUT]
set -euo pipefail
cd "$(dirname "$0")/.."
dir=$(cd "${1:-build}" && pwd)
output=$(realpath -m "${2:-docs/history.png}")
cmake --build "$dir" --target zevur-ezaz zevur-demo-settings zevur-demo-history zevur-e2e-fields
mkdir -p "$(dirname "$output")"
exec bash tools/desktop-testbed.sh --size 800x700 -- \
  env ZEVUR_BINARY="$dir/src/zevur-ezaz" ZEVUR_SETTINGS_TOOL="$dir/tools/zevur-demo-settings" \
      ZEVUR_HISTORY_TOOL="$dir/tools/zevur-demo-history" \
      ZEVUR_FIELDS_TOOL="$dir/tests/e2e/zevur-e2e-fields" \
  bash tools/screenshot-history-scene.sh "$output" "$dir/e2e-artifacts/screenshot-history"
