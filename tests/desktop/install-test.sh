#!/usr/bin/env bash
# Installs the build tree given as $1 into a temporary prefix and checks that
# the program, its desktop entry, icons, AppStream metadata, man page, help,
# monitoring recipes and licence land where a Linux desktop looks for them,
# named by the application id $2, and that entry and metadata are valid and
# agree (appstreamcli validate-tree).
set -euo pipefail

build=${1:?usage: install-test.sh BUILD_DIR APP_ID}
id=${2:?usage: install-test.sh BUILD_DIR APP_ID}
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
expect "share/applications/$id.desktop"
expect "share/metainfo/$id.metainfo.xml"
for size in 16 32 48; do
  expect "share/icons/hicolor/${size}x${size}/apps/$id.png"
done
expect "share/icons/hicolor/scalable/apps/$id.svg"
expect share/man/man1/zevur-ezaz.1
expect share/doc/zevur-ezaz/LICENSE
# The program finds its help at ../share/zevur-ezaz/ from its own directory.
expect share/zevur-ezaz/hilfe.htm
expect share/zevur-ezaz/icinga2/zevur-ezaz.conf
expect share/zevur-ezaz/prometheus/zevur-ezaz-alerts.yml

# Entry, metadata and icons together, as a software centre reads them.
if ! command -v appstreamcli >/dev/null; then
  echo "appstreamcli is missing (Debian package appstream)"
  status=1
else
  report=$(appstreamcli validate-tree --pedantic --no-net "$prefix" 2>&1) || true
  if echo "$report" | grep -q '^[EWIP]:'; then
    echo "appstreamcli validate-tree --pedantic reports:"
    echo "$report"
    status=1
  fi
fi

entry="$prefix/share/applications/$id.desktop"
if [ -f "$entry" ]; then
  if ! command -v desktop-file-validate >/dev/null; then
    echo "desktop-file-validate is missing (Debian package desktop-file-utils)"
    status=1
  elif ! desktop-file-validate "$entry"; then
    echo "desktop entry does not validate"
    status=1
  fi
  for line in "Name=Zevur-Ezaz" "Exec=zevur-ezaz" "Icon=$id" "Categories=Network;Monitor;"; do
    grep -qxF "$line" "$entry" || { echo "desktop entry lacks: $line"; status=1; }
  done
fi

exit $status
