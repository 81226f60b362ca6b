#!/usr/bin/env bash
# Installs the build tree given as $1 into a temporary prefix and checks that
# the program, its desktop entry, icons, help and licence land where a Linux
# desktop looks for them, and that the desktop entry is valid.
set -euo pipefail

build=${1:?usage: install-test.sh BUILD_DIR}
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null

status=0
expect() {
  if [ ! -s "$prefix/$1" ]; then
    echo "missing after install: $1"
    status=1
  fi
}

expect bin/zevur-ezaz
expect share/applications/zevur-ezaz.desktop
for size in 16 32 48; do
  expect "share/icons/hicolor/${size}x${size}/apps/zevur-ezaz.png"
done
expect share/icons/hicolor/scalable/apps/zevur-ezaz.svg
expect share/doc/zevur-ezaz/LICENSE
# The program finds its help at ../share/zevur-ezaz/ from its own directory.
expect share/zevur-ezaz/hilfe.htm

entry="$prefix/share/applications/zevur-ezaz.desktop"
if [ -f "$entry" ]; then
  if ! command -v desktop-file-validate >/dev/null; then
    echo "desktop-file-validate is missing (Debian package desktop-file-utils)"
    status=1
  elif ! desktop-file-validate "$entry"; then
    echo "desktop entry does not validate"
    status=1
  fi
  for line in "Name=Zevur-Ezaz" "Exec=zevur-ezaz" "Icon=zevur-ezaz" "Categories=Network;Monitor;"; do
    grep -qxF "$line" "$entry" || { echo "desktop entry lacks: $line"; status=1; }
  done
fi

exit $status
