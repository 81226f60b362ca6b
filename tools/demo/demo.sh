#!/usr/bin/env bash
# Starts a copy of the program pointed at a local statistics page, served by
# nginx with basic authentication on 127.0.0.1. Everything lives in a
# temporary folder that is removed afterwards: your own settings, keyring and
# autostart entries are not touched.
#   demo.sh BUILD_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build}" && pwd)

demo=$(mktemp -d /tmp/zevur-demo.XXXXXX)
server_dir=$demo/server
cleanup() {
  bash "$here/../statistics-server.sh" stop "$server_dir" || true
  rm -rf "$demo"
}
trap cleanup EXIT

port=18080
while (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; do
  port=$((port + 1))
done

login=demo
password='geheim'
bash "$here/../statistics-server.sh" start "$server_dir" "$port" "$login" "$password" >/dev/null

# A portable copy: the program keeps its INI file beside itself.
mkdir -p "$demo/app" "$demo/config"
cp "$build/src/zevur-ezaz" "$demo/app/"
[ -f "$build/src/hilfe.htm" ] && cp "$build/src/hilfe.htm" "$demo/app/"
"$build/tools/zevur-demo-settings" "$demo/app/Zevur-Ezaz.ini" "127.0.0.1:$port" 1000 "$login" "$password"

cat <<TEXT
Demo: statistics page http://127.0.0.1:$port/logs/traffic.html (login "$login", password "$password").
The program's fields are filled in; press "Prüfen". The current month is above
90 % of the 1000 MB limit, so the warning appears once.
"Ende" quits the demo; everything in $demo is removed then.
TEXT

# Per-user settings and autostart entries go to the demo folder; with no
# session bus the password stays in the demo's INI file, not in your keyring.
XDG_CONFIG_HOME="$demo/config" DBUS_SESSION_BUS_ADDRESS="unix:path=$demo/no-bus" \
  "$demo/app/zevur-ezaz"
