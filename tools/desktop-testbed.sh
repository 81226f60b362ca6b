#!/usr/bin/env bash
# A throwaway desktop for running the real program the way a person does:
# a virtual X server, a window manager, a panel with a notification area and,
# on a private session bus, an unlocked GNOME keyring. Nothing of the caller's
# own desktop, home, keyring or autostart entries is used or touched.
#
#   desktop-testbed.sh [OPTIONS] [--] COMMAND [ARG...]
#
# runs COMMAND on that desktop and returns its exit status. Options:
#   --wayland      a Wayland desktop instead of X11: a headless sway and, as
#                  its panel, waybar with its StatusNotifier tray. sway
#                  refuses to run as root: started by root, it runs as the
#                  unprivileged user zevur-testbed (made when missing), with a
#                  home and runtime folder of its own; COMMAND and the panel
#                  stay with the caller. The panel's tray lives on the
#                  session bus, so it needs one (not with --no-bus)
#   --no-tray      start no panel (a test starts its own tray host later)
#   --no-wm        start no window manager (X11)
#   --no-bus       no session bus at all (so no secret store answers)
#   --no-keyring   a session bus without a keyring that starts no service on
#                  demand but those the suite puts into TESTBED_SERVICES: the
#                  suite starts and ends a keyring itself (lib.sh
#                  start_keyring, keyring_on_first_call), e.g. later than the
#                  program, as at a logon
#   --size WxH     screen size, default 1024x768
#
# COMMAND finds in its environment:
#   DISPLAY                  the virtual display (a free number, chosen by Xvfb)
#   WAYLAND_DISPLAY, SWAYSOCK  with --wayland, instead of DISPLAY: the
#                            compositor's socket (a full path) and its IPC socket
#   TESTBED_WAYBAR_CONFIG    with --wayland: the panel's configuration, for a
#                            suite that starts its own (waybar -c ...)
#   HOME, XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_CACHE_HOME, XDG_RUNTIME_DIR
#                            inside TESTBED_DIR
#   TESTBED_DIR              a scratch folder, removed afterwards
#   DBUS_SESSION_BUS_ADDRESS the private session bus (or an address that leads
#                            nowhere with --no-bus)
#   TESTBED_KEYRING_PASSWORD the password the keyring was created and unlocked with
#   TESTBED_WM_PID, TESTBED_TRAY_PID   process ids (empty when not started;
#                            on Wayland the compositor's and the panel's)
#
# By hand, for a look around:
#   bash tools/desktop-testbed.sh -- bash
#   (inside: build/src/zevur-ezaz &   xdotool search --name Zevur-Ezaz
#            import -window root /tmp/desk.png   exit ends the desktop)
#   bash tools/desktop-testbed.sh --wayland -- bash
#   (inside: build/src/zevur-ezaz &   swaymsg -t get_tree   grim /tmp/desk.png)
#
# Everything started here is ended by its process id when COMMAND returns,
# also on failure or interruption. On X11 no D-Bus StatusNotifier host runs,
# so Qt docks its tray icon the classic way (XEmbed) in the panel; on
# Wayland the StatusNotifier tray is the only one.
set -euo pipefail

wayland=0 tray=1 wm=1 bus=1 keyring=1 size=1024x768
while [ $# -gt 0 ]; do
  case $1 in
    --wayland) wayland=1 ;;
    --no-tray) tray=0 ;;
    --no-wm) wm=0 ;;
    --no-bus) bus=0 ;;
    --no-keyring) keyring=0 ;;
    --size) size=$2; shift ;;
    --) shift; break ;;
    -*) echo "desktop-testbed.sh: unknown option $1" >&2; exit 2 ;;
    *) break ;;
  esac
  shift
done
if [ $# -eq 0 ]; then
  echo "usage: desktop-testbed.sh [--wayland] [--no-tray] [--no-wm] [--no-bus] [--no-keyring] [--size WxH] [--] COMMAND [ARG...]" >&2
  exit 2
fi

scratch=$(mktemp -d /tmp/zevur-testbed.XXXXXX)
pids=()
teardown() {
  local status=$?
  local i
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null || true
  done
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    wait "${pids[i]}" 2>/dev/null || true
  done
  rm -rf "$scratch"
  exit "$status"
}
trap teardown EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Waits up to $1 tenths of a second for the command after it to succeed.
wait_until() {
  local tenths=$1
  shift
  local i
  for ((i = 0; i < tenths; i++)); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  return 1
}

# The caller's desktop must not leak in: no session, proxy or platform choice.
unset WAYLAND_DISPLAY XDG_CURRENT_DESKTOP XDG_SESSION_DESKTOP XDG_SESSION_TYPE DESKTOP_SESSION \
      SESSION_MANAGER GNOME_DESKTOP_SESSION_ID KDE_FULL_SESSION KDE_SESSION_VERSION \
      GNOME_KEYRING_CONTROL SSH_AUTH_SOCK QT_QPA_PLATFORM QT_QPA_PLATFORMTHEME XAUTHORITY \
      http_proxy HTTP_PROXY https_proxy HTTPS_PROXY all_proxy ALL_PROXY no_proxy NO_PROXY \
      DBUS_SESSION_BUS_ADDRESS DISPLAY
export LC_ALL=C.UTF-8 LANG=C.UTF-8
# In a sanitizer build (tools/sanitize.sh): on X, Qt loads libxkbcommon-x11,
# which copies X atom names with strndup() from a reply that holds them
# without a terminating NUL. That is correct, but the strict string check
# takes it for an overflow; everything else stays checked.
if [ -n "${ASAN_OPTIONS:-}" ]; then
  export ASAN_OPTIONS=$ASAN_OPTIONS:strict_string_checks=0
fi
# On Wayland, Qt's Wayland plugin, the Mesa EGL it loads and Qt's D-Bus tray
# keep objects to the end of the process: their leaks are suppressed by
# library (wayland-lsan.supp), which needs whole allocation stacks.
if [ -n "${ASAN_OPTIONS:-}" ] && [ "$wayland" = 1 ]; then
  export ASAN_OPTIONS=$ASAN_OPTIONS:fast_unwind_on_malloc=0
  export LSAN_OPTIONS=suppressions=$(cd "$(dirname "$0")" && pwd)/wayland-lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}
fi
export TESTBED_DIR=$scratch
export HOME=$scratch/home
export XDG_CONFIG_HOME=$HOME/.config XDG_DATA_HOME=$HOME/.local/share XDG_CACHE_HOME=$HOME/.cache
export XDG_RUNTIME_DIR=$scratch/run
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

# Xvfb, openbox and tint2 (XEmbed tray).
start_x11_desktop() {
  # -displayfd picks a free display number and reports it once the server
  # listens. -noreset: the server must survive its last client going away.
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset \
    3>"$scratch/display" >"$scratch/xvfb.log" 2>&1 &
  pids+=($!)
  if ! wait_until 100 test -s "$scratch/display"; then
    echo "desktop-testbed.sh: Xvfb did not start" >&2
    cat "$scratch/xvfb.log" >&2
    exit 1
  fi
  export DISPLAY=:$(tr -d '[:space:]' <"$scratch/display")

  export TESTBED_WM_PID= TESTBED_TRAY_PID=
  if [ "$wm" = 1 ]; then
    # Openbox's defaults, but a window restored from the taskbar or the tray
    # is in its place at once instead of flying there.
    sed 's|<animateIconify>yes</animateIconify>|<animateIconify>no</animateIconify>|' \
      /etc/xdg/openbox/rc.xml >"$scratch/openbox-rc.xml"
    openbox --sm-disable --config-file "$scratch/openbox-rc.xml" >"$scratch/openbox.log" 2>&1 &
    pids+=($!)
    TESTBED_WM_PID=$!
    if ! wait_until 100 wmctrl -m; then
      echo "desktop-testbed.sh: the window manager did not start" >&2
      cat "$scratch/openbox.log" >&2
      exit 1
    fi
  else
    # tint2 waits for a window manager's desktop count before it shows.
    xprop -root -f _NET_NUMBER_OF_DESKTOPS 32c -set _NET_NUMBER_OF_DESKTOPS 1
  fi

  if [ "$tray" = 1 ]; then
    tint2 >"$scratch/tint2.log" 2>&1 &
    pids+=($!)
    TESTBED_TRAY_PID=$!
    if ! wait_until 100 xdotool search --classname tint2; then
      echo "desktop-testbed.sh: the panel did not start" >&2
      cat "$scratch/tint2.log" >&2
      exit 1
    fi
  fi
}

# The user sway runs as when the caller is root: made once, without a login,
# a home or a password; sway gets a home and runtime folder in the scratch
# folder instead. Sets sway_user, or fails with the reason.
sway_user_for_root() {
  sway_user=zevur-testbed
  id -u "$sway_user" >/dev/null 2>&1 && return 0
  # Another test bed may be making it at the same moment.
  useradd --system --user-group --no-create-home --home-dir /nonexistent \
    --shell /usr/sbin/nologin "$sway_user" >"$scratch/useradd.log" 2>&1 ||
    id -u "$sway_user" >/dev/null 2>&1 || {
      echo "desktop-testbed.sh: cannot make the user $sway_user for sway: $(cat "$scratch/useradd.log")" >&2
      return 1
    }
}

# A headless sway with one output of the test bed's size; the panel comes
# later, on the session bus (its tray is a D-Bus service).
start_wayland_desktop() {
  local sway_home=$scratch/sway-home sway_run=$scratch/sway-run as_user=() socket
  mkdir -p "$sway_home" "$sway_run"
  chmod 700 "$sway_run"
  if [ "$(id -u)" -eq 0 ]; then
    # Skipped (77) where no unprivileged user can be had.
    sway_user_for_root || exit 77
    chmod 711 "$scratch"
    chown "$sway_user:" "$sway_home" "$sway_run"
    as_user=(setpriv --reuid="$sway_user" --regid="$sway_user" --clear-groups)
  fi
  printf 'output HEADLESS-1 mode %s\nxwayland disable\n' "$size" >"$scratch/sway.conf"
  env -i PATH="$PATH" LC_ALL=C.UTF-8 HOME="$sway_home" XDG_RUNTIME_DIR="$sway_run" \
    WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
    "${as_user[@]}" sway -c "$scratch/sway.conf" >"$scratch/sway.log" 2>&1 &
  pids+=($!)
  export TESTBED_WM_PID=$! TESTBED_TRAY_PID=
  if ! wait_until 100 eval 'SWAYSOCK=$(echo "$sway_run"/sway-ipc.*.sock) swaymsg -t get_outputs'; then
    echo "desktop-testbed.sh: sway did not start" >&2
    cat "$scratch/sway.log" >&2
    exit 1
  fi
  export SWAYSOCK
  SWAYSOCK=$(echo "$sway_run"/sway-ipc.*.sock)
  for socket in "$sway_run"/wayland-*; do
    [ "${socket%.lock}" = "$socket" ] && export WAYLAND_DISPLAY=$socket
  done
  # What a sway session tells its programs; Qt then takes its Wayland
  # plugin. GTK's accessibility bus would only slow the panel down.
  export XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=sway NO_AT_BRIDGE=1
  export TESTBED_WAYBAR_CONFIG=$scratch/waybar.json
  cat >"$TESTBED_WAYBAR_CONFIG" <<'JSON'
{ "layer": "top", "position": "top", "height": 30,
  "modules-left": [], "modules-center": [], "modules-right": ["tray"],
  "tray": { "icon-size": 24, "spacing": 4 } }
JSON
}

if [ "$wayland" = 1 ]; then
  start_wayland_desktop
else
  start_x11_desktop
fi

export TESTBED_KEYRING_PASSWORD=testbed-keyring
# What runs on the session bus before COMMAND: a keyring created with, and
# unlocked by, the known password, and on Wayland the panel, whose tray is a
# D-Bus service. Both in the foreground, so that they end by process id.
export TESTBED_START_KEYRING=$((bus && keyring)) TESTBED_START_WAYBAR=$((wayland && tray))
cat >"$scratch/session.sh" <<'SESSION'
set -euo pipefail
session_pids=()
trap 'for p in "${session_pids[@]}"; do kill "$p" 2>/dev/null || true; wait "$p" 2>/dev/null || true; done' EXIT
bus_has() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner "string:$1" 2>/dev/null | grep -q "boolean true"
}
wait_for_name() {
  for _ in $(seq 100); do
    bus_has "$1" && return 0
    sleep 0.1
  done
  echo "desktop-testbed.sh: $2 did not start" >&2
  cat "$3" >&2
  exit 1
}
if [ "$TESTBED_START_KEYRING" = 1 ]; then
  printf %s "$TESTBED_KEYRING_PASSWORD" |
    gnome-keyring-daemon --foreground --unlock --components=secrets \
      >"$TESTBED_DIR/keyring.log" 2>&1 &
  session_pids+=($!)
  wait_for_name org.freedesktop.secrets "the keyring" "$TESTBED_DIR/keyring.log"
fi
if [ "$TESTBED_START_WAYBAR" = 1 ]; then
  waybar -c "$TESTBED_WAYBAR_CONFIG" >"$TESTBED_DIR/waybar.log" 2>&1 &
  session_pids+=($!)
  export TESTBED_TRAY_PID=$!
  wait_for_name org.kde.StatusNotifierWatcher "the panel" "$TESTBED_DIR/waybar.log"
fi
"$@"
SESSION

if [ "$bus" = 0 ]; then
  export DBUS_SESSION_BUS_ADDRESS=unix:path=$scratch/no-bus
  bash "$scratch/session.sh" "$@"
  exit
fi

if [ "$keyring" = 0 ]; then
  # Without the standard service folders the bus cannot start a keyring of
  # its own when the program first asks for one; a suite may put a service
  # of its own into TESTBED_SERVICES (the bus notices new files there).
  export TESTBED_SERVICES=$scratch/services
  mkdir -p "$TESTBED_SERVICES"
  sed "s#<standard_session_servicedirs */>#<servicedir>$TESTBED_SERVICES</servicedir>#" \
    /usr/share/dbus-1/session.conf >"$scratch/session.conf"
  dbus-run-session --config-file="$scratch/session.conf" -- bash "$scratch/session.sh" "$@"
  exit
fi

dbus-run-session -- bash "$scratch/session.sh" "$@"
