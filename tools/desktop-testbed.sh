#!/usr/bin/env bash
# A throwaway desktop for running the real program the way a person does:
# a virtual X server, a window manager, a panel with a notification area and,
# on a private session bus, an unlocked GNOME keyring. Nothing of the caller's
# own desktop, home, keyring or autostart entries is used or touched.
#
#   desktop-testbed.sh [OPTIONS] [--] COMMAND [ARG...]
#
# runs COMMAND on that desktop and returns its exit status. Options:
#   --no-tray      start no panel (a test starts its own tray host later)
#   --no-wm        start no window manager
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
#   HOME, XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_CACHE_HOME, XDG_RUNTIME_DIR
#                            inside TESTBED_DIR
#   TESTBED_DIR              a scratch folder, removed afterwards
#   DBUS_SESSION_BUS_ADDRESS the private session bus (or an address that leads
#                            nowhere with --no-bus)
#   TESTBED_KEYRING_PASSWORD the password the keyring was created and unlocked with
#   TESTBED_WM_PID, TESTBED_TRAY_PID   process ids (empty when not started)
#
# By hand, for a look around:
#   bash tools/desktop-testbed.sh -- bash
#   (inside: build/src/zevur-ezaz &   xdotool search --name Zevur-Ezaz
#            import -window root /tmp/desk.png   exit ends the desktop)
#
# Everything started here is ended by its process id when COMMAND returns,
# also on failure or interruption. No D-Bus StatusNotifier host runs, so Qt
# docks its tray icon the classic way (XEmbed) in the panel.
set -euo pipefail

tray=1 wm=1 bus=1 keyring=1 size=1024x768
while [ $# -gt 0 ]; do
  case $1 in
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
  echo "usage: desktop-testbed.sh [--no-tray] [--no-wm] [--no-bus] [--no-keyring] [--size WxH] [--] COMMAND [ARG...]" >&2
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
export TESTBED_DIR=$scratch
export HOME=$scratch/home
export XDG_CONFIG_HOME=$HOME/.config XDG_DATA_HOME=$HOME/.local/share XDG_CACHE_HOME=$HOME/.cache
export XDG_RUNTIME_DIR=$scratch/run
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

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

export TESTBED_KEYRING_PASSWORD=testbed-keyring
if [ "$bus" = 0 ]; then
  export DBUS_SESSION_BUS_ADDRESS=unix:path=$scratch/no-bus
  "$@"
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
  dbus-run-session --config-file="$scratch/session.conf" -- "$@"
  exit
fi

# On the private bus: a keyring created with, and unlocked by, the known
# password, in the foreground so that it is ended by its process id.
dbus-run-session -- bash -c '
  set -euo pipefail
  printf %s "$TESTBED_KEYRING_PASSWORD" |
    gnome-keyring-daemon --foreground --unlock --components=secrets \
      >"$TESTBED_DIR/keyring.log" 2>&1 &
  keyring=$!
  trap "kill $keyring 2>/dev/null || true; wait $keyring 2>/dev/null || true" EXIT
  for _ in $(seq 100); do
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null |
      grep -q "boolean true" && ready=1 && break
    sleep 0.1
  done
  if [ -z "${ready:-}" ]; then
    echo "desktop-testbed.sh: the keyring did not start" >&2
    cat "$TESTBED_DIR/keyring.log" >&2
    exit 1
  fi
  "$@"
' testbed "$@"
