# Shared steps of the desktop end-to-end suites. Sourced by a suite that runs
# inside tools/desktop-testbed.sh (DISPLAY, HOME, TESTBED_DIR ... are set).
#
# A suite calls e2e_begin first, names each step with `step`, and ends with
# e2e_pass. A failing check calls `fail`: the screen, the program's output
# and the web server's log are kept in the artifact folder for a look.
# Everything a suite starts through these functions is ended by its process
# id when the suite ends.

set -euo pipefail

E2E_HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
E2E_TOOLS=$(cd "$E2E_HERE/../../tools" && pwd)

# The programs under test; ctest sets them, by hand the defaults of a build
# in build/ are used.
: "${ZEVUR_BINARY:=$E2E_HERE/../../build/src/zevur-ezaz}"
: "${ZEVUR_FIELDS_TOOL:=$E2E_HERE/../../build/tests/e2e/zevur-e2e-fields}"
: "${ZEVUR_SETTINGS_TOOL:=$E2E_HERE/../../build/tools/zevur-demo-settings}"
: "${ZEVUR_CURVE_TOOL:=$E2E_HERE/../../build/tests/e2e/zevur-e2e-curve}"
: "${ZEVUR_APP_ID:=$(basename "$(ls "$E2E_HERE"/../../build/data/*.desktop 2>/dev/null | head -n 1)" .desktop)}"

e2e_pids=()
e2e_sites=()
e2e_step_number=0
e2e_step_name=start

# e2e_begin [ARTIFACT_DIR]: the folder for what a failing step leaves behind
# (default: e2e-artifacts/<suite> in the current folder); emptied now, so
# that it only ever holds the last run's failure.
e2e_begin() {
  E2E_ARTIFACTS=${1:-$PWD/e2e-artifacts/$(basename "$0" .sh)}
  rm -rf "$E2E_ARTIFACTS"
  mkdir -p "$E2E_ARTIFACTS"
  E2E_WORK=$TESTBED_DIR/e2e
  mkdir -p "$E2E_WORK"
  trap e2e_end EXIT
  [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] ||
    { echo "no display: run the suite through tools/desktop-testbed.sh" >&2; exit 1; }
}

e2e_end() {
  local status=$?
  local i
  if [ "$status" -ne 0 ]; then
    e2e_keep_artifacts
  fi
  for ((i = ${#e2e_pids[@]} - 1; i >= 0; i--)); do
    kill "${e2e_pids[i]}" 2>/dev/null || true
  done
  for ((i = ${#e2e_pids[@]} - 1; i >= 0; i--)); do
    wait "${e2e_pids[i]}" 2>/dev/null || true
  done
  for i in "${e2e_sites[@]}"; do
    bash "$E2E_TOOLS/statistics-server.sh" stop "$i" || true
  done
  exit "$status"
}

e2e_keep_artifacts() {
  local name
  name=$(printf '%02d-%s' "$e2e_step_number" "$(echo "$e2e_step_name" | tr -c 'A-Za-z0-9\n' '-' | cut -c1-50)")
  if [ -n "${WAYLAND_DISPLAY:-}" ]; then
    grim "$E2E_ARTIFACTS/$name-screen.png" 2>/dev/null || true
    swaymsg -t get_tree >"$E2E_ARTIFACTS/$name-windows.json" 2>/dev/null || true
  else
    import -window root "$E2E_ARTIFACTS/$name-screen.png" 2>/dev/null || true
  fi
  cp "$E2E_WORK"/*.log "$E2E_ARTIFACTS/" 2>/dev/null || true
  for i in "${e2e_sites[@]}"; do
    cp "$i/access.log" "$E2E_ARTIFACTS/access.log" 2>/dev/null || true
  done
  echo "artifacts of the failed step: $E2E_ARTIFACTS" >&2
}

step() {
  e2e_step_number=$((e2e_step_number + 1))
  e2e_step_name=$1
  echo "-- $e2e_step_number. $1 ($(date +%T.%N | cut -c1-12))"
}

fail() {
  echo "FAILED in step $e2e_step_number ($e2e_step_name): $*" >&2
  exit 1
}

e2e_pass() {
  echo "PASS: $e2e_step_number steps"
}

# wait_for SECONDS COMMAND...: true as soon as COMMAND succeeds.
wait_for() {
  local deadline=$((SECONDS + $1))
  shift
  while ! "$@" >/dev/null 2>&1; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.2
  done
}

# Runs a process in the background and ends it with the suite.
# spawn LOGNAME COMMAND...; the id is in $spawned.
spawn() {
  local log=$E2E_WORK/$1.log
  shift
  "$@" >>"$log" 2>&1 &
  spawned=$!
  e2e_pids+=("$spawned")
}

free_port() {
  local port=$((20000 + RANDOM % 20000))
  while (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; do
    port=$((port + 1))
  done
  echo "$port"
}

# start_site NAME LOGIN PASSWORD: nginx with the generated statistics page
# behind basic authentication; sets SITE_DIR and SITE_PORT.
start_site() {
  SITE_DIR=$E2E_WORK/$1
  SITE_PORT=$(free_port)
  e2e_sites+=("$SITE_DIR")
  bash "$E2E_TOOLS/statistics-server.sh" start "$SITE_DIR" "$SITE_PORT" "$2" "$3" >/dev/null
  : >"$SITE_DIR/access.log"
}

# serve_month MB: the site's page now gives MB (German notation, "912,40")
# for the current month, the months before it from `date` as the demo has.
serve_month() {
  MONTH_MB=$1 bash "$E2E_TOOLS/demo/make-page.sh" >"$SITE_DIR/www/logs/traffic.html"
}

# Requests that got the page with this user's credentials. The credentials go
# with the first request, so a check is one such request.
authenticated_fetches() {
  awk -v user="$1" '$3 == user && $9 == 200 && $7 == "/logs/traffic.html"' "$SITE_DIR/access.log" | wc -l
}

# Every request that carried this user's name, whatever the answer.
requests_as() {
  awk -v user="$1" '$3 == user' "$SITE_DIR/access.log" | wc -l
}

# install_copy DIR: a portable copy of the program (its INI file beside it).
install_copy() {
  mkdir -p "$1"
  cp "$ZEVUR_BINARY" "$1/zevur-ezaz"
  echo "$1/zevur-ezaz"
}

# start_program LOGNAME [VAR=VALUE...] PROGRAM [ARG...]: as a person starts
# it, on the test bed's display; the id is in $program_pid.
start_program() {
  local log=$1
  shift
  spawn "$log" env "$@"
  program_pid=$spawned
}

# program_exit PID SECONDS: waits for the program to end by itself and sets
# exit_status; fails when it is still running after SECONDS. Not in a
# subshell: only this shell can collect the status of its child.
program_exit() {
  local pid=$1
  exit_status=0
  wait_for "$2" eval "! kill -0 $pid" || return 1
  wait "$pid" || exit_status=$?
}

# The main window: the mapped top-level window titled "Zevur-Ezaz" that is
# larger than a tray icon.
find_main_window() {
  local id
  for id in $(xdotool search --onlyvisible --name '^Zevur-Ezaz$' 2>/dev/null); do
    [ "$(window_width "$id")" -gt 100 ] && { echo "$id"; return 0; }
  done
  return 1
}

# 0 for a window that is gone meanwhile.
window_width() {
  local width
  width=$(xwininfo -id "$1" 2>/dev/null | awk '/^  Width:/ {print $2}')
  echo "${width:-0}"
}

# Withdrawn (hidden by the program), Iconic (minimized) or Normal, from the
# state the window manager keeps on the window.
wm_state() {
  local state
  state=$(xprop -id "$1" WM_STATE 2>/dev/null | awk '/window state:/ {print $3}')
  echo "${state:-Withdrawn}"
}

is_withdrawn() {
  is_hidden "$1" && [ "$(wm_state "$1")" = Withdrawn ]
}

is_minimized() {
  [ "$(wm_state "$1")" = Iconic ]
}

# IsViewable, IsUnMapped or IsUnviewable.
map_state() {
  xwininfo -id "$1" 2>/dev/null | awk '/Map State:/ {print $3}'
}

is_viewable() {
  [ "$(map_state "$1")" = IsViewable ]
}

is_hidden() {
  local state
  state=$(map_state "$1")
  [ "$state" = IsUnMapped ] || [ "$state" = IsUnviewable ]
}

# The icon docked in the panel: the program's small mapped window.
find_tray_icon() {
  local id
  for id in $(xdotool search --onlyvisible --classname zevur-ezaz 2>/dev/null); do
    [ "$(window_width "$id")" -le 32 ] && { echo "$id"; return 0; }
  done
  return 1
}

# A message box of the program: a mapped window with this title.
find_window_titled() {
  xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1 | grep .
}

window_position() {
  xwininfo -id "$1" | awk '/Absolute upper-left [XY]:/ {printf "%s ", $4}'
}

# A window just mapped or restored may still be placed by the window
# manager: its position has to hold still before a click can aim at it.
settled_position() {
  local before now
  before=$(window_position "$1")
  for _ in $(seq 50); do
    sleep 0.1
    now=$(window_position "$1")
    [ "$now" = "$before" ] && { echo "$now"; return 0; }
    before=$now
  done
  return 1
}

# click_in WINDOW DX DY: a real pointer click at a point of the window.
click_in() {
  local position
  position=$(settled_position "$1") || fail "window $1 does not hold still"
  position=($position)
  pointer_to $((position[0] + $2)) $((position[1] + $3))
  xdotool click 1
}

# Moves the pointer and waits until it is there. --sync waits for a motion,
# so it would hang when the pointer is already in place.
pointer_to() {
  local X Y SCREEN WINDOW
  eval "$(xdotool getmouselocation --shell)"
  [ "$X" = "$1" ] && [ "$Y" = "$2" ] && return 0
  xdotool mousemove --sync "$1" "$2"
}

# click_center WINDOW
click_center() {
  local w h
  w=$(window_width "$1")
  h=$(xwininfo -id "$1" | awk '/^  Height:/ {print $2}')
  click_in "$1" $((w / 2)) $((h / 2))
}

# keys_to WINDOW KEY...: activates the window and presses the keys there.
keys_to() {
  local window=$1
  shift
  xdotool windowactivate --sync "$window"
  xdotool key --clearmodifiers --delay 60 "$@"
}

# type_to WINDOW TEXT: types TEXT into the focused control of WINDOW.
type_to() {
  xdotool windowactivate --sync "$1"
  xdotool type --clearmodifiers --delay 40 -- "$2"
}

# The window manager's frame around a window (the window itself without one).
frame_of() {
  local id=$1 parent
  while :; do
    # "Parent window id: 0x1e8 (the root window) ..." ends the climb.
    parent=$(xwininfo -tree -id "$id" | awk '/Parent window id:/ {print $4, $5}')
    [ "${parent#* }" = "(the" ] && { echo "$id"; return 0; }
    id=${parent%% *}
  done
}

screenshot() {
  import -window "$1" "$2"
}

# fields_of INI: the fields the program stored, one INDEX=TEXT line each.
fields_of() {
  "$ZEVUR_FIELDS_TOOL" "$1"
}

field_of() {
  fields_of "$1" | sed -n "s/^$2=//p"
}

has_password_key() {
  fields_of "$1" | grep -q '^3='
}

# start_keyring: on a test bed started with --no-keyring, the keyring daemon
# with the test bed's login keyring, unlocked, until stop_keyring or the end
# of the suite; true once it answers on the bus.
start_keyring() {
  printf %s "$TESTBED_KEYRING_PASSWORD" >"$E2E_WORK/keyring-password"
  spawn keyring bash -c 'exec gnome-keyring-daemon --foreground --unlock --components=secrets <"$0"' \
    "$E2E_WORK/keyring-password"
  keyring_pid=$spawned
  wait_for 10 eval 'dbus-send --session --print-reply --dest=org.freedesktop.DBus \
    /org/freedesktop/DBus org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets |
    grep -q "boolean true"'
}

stop_keyring() {
  if [ -z "${keyring_pid:-}" ]; then
    # Started by the bus: its process id comes from the bus.
    keyring_pid=$(dbus-send --session --print-reply --dest=org.freedesktop.DBus \
      /org/freedesktop/DBus org.freedesktop.DBus.GetConnectionUnixProcessID \
      string:org.freedesktop.secrets 2>/dev/null | awk '/uint32/ {print $2}')
  fi
  [ -n "$keyring_pid" ] && kill "$keyring_pid" 2>/dev/null || true
  wait "$keyring_pid" 2>/dev/null || true
  keyring_pid=
  rm -f "${TESTBED_SERVICES:-/nonexistent}/org.freedesktop.secrets.service"
  wait_for 10 eval '! dbus-send --session --print-reply --dest=org.freedesktop.DBus \
    /org/freedesktop/DBus org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets |
    grep -q "boolean true"'
}

# keyring_on_first_call SECONDS: on a test bed started with --no-keyring, the
# bus starts the keyring's daemon (the test bed's login keyring, unlocked)
# when the first call asks for it, SECONDS late, as a desktop's bus does at
# logon; the call waits for it meanwhile. stop_keyring ends it.
keyring_on_first_call() {
  printf %s "$TESTBED_KEYRING_PASSWORD" >"$E2E_WORK/keyring-password"
  cat >"$E2E_WORK/late-keyring" <<SCRIPT
#!/bin/sh
sleep $1
exec gnome-keyring-daemon --foreground --unlock --components=secrets <"$E2E_WORK/keyring-password"
SCRIPT
  chmod +x "$E2E_WORK/late-keyring"
  keyring_pid=
  printf '[D-BUS Service]\nName=org.freedesktop.secrets\nExec=%s\n' "$E2E_WORK/late-keyring" \
    >"$TESTBED_SERVICES/org.freedesktop.secrets.service"
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.ReloadConfig >/dev/null
}

# stored_secret INI: the password stored for the installation whose settings
# file is INI in the session's secret store: the entry that the file names
# by its id (key "PasswordEntry"), under the program's "server".
stored_secret() {
  local id
  id=$(tr -d '\r' <"$1" | sed -n 's/^PasswordEntry=//Ip')
  [ -n "$id" ] || return 1
  secret-tool lookup server Zevur-Ezaz user "password-id:$id"
}

# --- On the Wayland test bed (tools/desktop-testbed.sh --wayland) ---

# start_panel: waybar with its StatusNotifier tray, as the test bed
# configures it; true once its host is registered with its watcher. The id
# is in $panel_pid, the time its watcher first answered on the bus in
# $panel_since_ms (milliseconds since the epoch).
start_panel() {
  local deadline
  spawn waybar waybar -c "$TESTBED_WAYBAR_CONFIG"
  panel_pid=$spawned
  deadline=$(($(date +%s%3N) + 10000))
  until watcher_property RegisteredStatusNotifierItems >/dev/null; do
    [ "$(date +%s%3N)" -lt "$deadline" ] || return 1
    sleep 0.02
  done
  panel_since_ms=$(date +%s%3N)
  wait_for 10 host_registered
}

# stop_panel: ends it; true once its watcher has left the bus.
stop_panel() {
  kill "$panel_pid" 2>/dev/null || true
  wait "$panel_pid" 2>/dev/null || true
  wait_for 10 eval '! watcher_property IsStatusNotifierHostRegistered'
}

watcher_property() {
  busctl --user get-property org.kde.StatusNotifierWatcher /StatusNotifierWatcher \
    org.kde.StatusNotifierWatcher "$1" 2>/dev/null
}

host_registered() {
  [ "$(watcher_property IsStatusNotifierHostRegistered)" = "b true" ]
}

# item_of PID: the bus name of the item registered with the watcher that
# belongs to process PID.
item_of() {
  local entry service
  for entry in $(watcher_property RegisteredStatusNotifierItems | grep -o '"[^"]*"' | tr -d '"'); do
    service=${entry%%/*}
    [ "$(busctl --user call org.freedesktop.DBus /org/freedesktop/DBus org.freedesktop.DBus \
      GetConnectionUnixProcessID s "$service" 2>/dev/null)" = "u $1" ] &&
      { echo "$service"; return 0; }
  done
  return 1
}

# item_property ITEM NAME: as busctl prints it ('s "Zevur-Ezaz"').
item_property() {
  busctl --user get-property "$1" /StatusNotifierItem org.kde.StatusNotifierItem "$2" 2>/dev/null
}

# item_call ITEM METHOD SIGNATURE ARG...: what the panel does on a click.
item_call() {
  local item=$1 method=$2
  shift 2
  busctl --user call "$item" /StatusNotifierItem org.kde.StatusNotifierItem "$method" "$@"
}

# item_registered_within MS PID [SINCE_MS]: true when PID's item is
# registered within MS milliseconds from SINCE_MS (default: now); the time
# it took is in $registered_after_ms.
item_registered_within() {
  local limit=$1 pid=$2 since=${3:-$(date +%s%3N)} now
  while :; do
    now=$(date +%s%3N)
    item_of "$pid" >/dev/null && { registered_after_ms=$((now - since)); return 0; }
    [ $((now - since)) -lt "$limit" ] || return 1
    sleep 0.05
  done
}

# sway_windows PID: the program's windows that sway shows, one
# "app_id<TAB>title" line each (a hidden window has no surface at all).
sway_windows() {
  swaymsg -t get_tree | jq -r --argjson pid "$1" \
    '.. | objects | select(.pid? == $pid and .visible == true) | "\(.app_id)\t\(.name)"'
}

sway_shows() {
  [ -n "$(sway_windows "$1")" ]
}

sway_shows_titled() {
  sway_windows "$1" | cut -f2 | grep -qx -- "$2"
}

# bar_colour: the colour of the tray's state mark a person would see in a
# screenshot of the panel: green, amber, red, or other when no mark shows.
# Counts the pixels of each mark colour; the icon's own few warm pixels at
# its edges stay below the count a mark fills.
bar_colour() {
  grim -g "0,0 $(swaymsg -t get_outputs | jq -r '.[0].rect.width')x30" "$E2E_WORK/bar.png"
  convert "$E2E_WORK/bar.png" -depth 8 txt:- | awk -F'[(,)]' 'NR > 1 {
      r = $3; g = $4; b = $5
      if (g > r + 60 && g > b + 60) n["green"]++
      else if (r > 200 && g > 120 && g < 200 && b < 80) n["amber"]++
      else if (r > 180 && g < 80 && b < 80) n["red"]++
    }
    END { best = "other"; most = 40
          for (c in n) if (n[c] > most) { best = c; most = n[c] }
          print best }'
}

bar_shows() {
  [ "$(bar_colour)" = "$1" ]
}
