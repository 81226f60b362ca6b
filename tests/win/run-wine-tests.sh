#!/usr/bin/env bash
# Cross-compiles the Win32 part of the desktop layer and its tests with
# mingw-w64 into ./build-win (or the folder given as $1) and runs them under
# Wine in a throwaway prefix. Fails when a test fails or Wine cannot run them.
# Needs no display; never touches ~/.wine or the menus of your desktop.
set -euo pipefail
cd "$(dirname "$0")/../.."
dir=${1:-build-win}

cmake -S tests/win -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake"
cmake --build "$dir" -j2

# Debian's wine package gives the "wine" launcher; wine64 alone installs the
# loader under /usr/lib/wine only.
first_found() {
  local candidate
  for candidate in "$@"; do
    if command -v "$candidate" >/dev/null 2>&1; then
      command -v "$candidate"
      return 0
    fi
  done
  echo "none of $* is installed (Debian: wine64 wine)" >&2
  return 1
}
wine=$(first_found wine wine64 /usr/lib/wine/wine64)
wineserver=$(first_found wineserver /usr/lib/wine/wineserver64 /usr/lib/wine/wineserver)

WINEPREFIX=$(mktemp -d /tmp/zevur-wine.XXXXXX)
export WINEPREFIX WINEARCH=win64 WINEDEBUG=-all
# No menu entries in the desktop, no offer to fetch Mono or Gecko.
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d"
# Debian's Wine keeps each prefix's server socket in /tmp/wine-XXXXXX/
# server-<device>-<inode of the prefix>, in hex.
server_dir_name=$(stat -c '%d %i' "$WINEPREFIX" | { read -r device inode; printf 'server-%x-%x' "$device" "$inode"; })
cleanup() {
  # Only the server of this prefix: WINEPREFIX names it.
  "$wineserver" -k 2>/dev/null || true
  local server_dir
  for server_dir in /tmp/wine-*/"$server_dir_name"; do
    [ -d "$server_dir" ] || continue
    rm -rf "$server_dir"
    rmdir "$(dirname "$server_dir")" 2>/dev/null || true
  done
  rm -rf "$WINEPREFIX"
}
trap cleanup EXIT

# The first start builds the prefix, which takes a while.
if ! timeout 300 "$wine" wineboot -i >"$dir/wineboot.log" 2>&1; then
  cat "$dir/wineboot.log" >&2
  echo "wineboot failed" >&2
  exit 1
fi
"$wineserver" -w

# Wine's own messages go to standard error; the tests report on standard output.
cd "$dir"
status=0
timeout 300 "$wine" tst_win32.exe 2>wine-stderr.log || status=$?
if [ "$status" -ne 0 ]; then
  tail -n 20 wine-stderr.log >&2
  echo "Win32 tests failed under Wine (exit status $status)" >&2
fi
exit "$status"
