#!/usr/bin/env bash
# Runs tst_keychain against a real gnome-keyring without touching the user's
# own: a throwaway home, a private D-Bus session that ends with the test, no
# display (so no unlock prompt can appear). Three situations, one run each:
#   1. the keyring unlocked: the password goes in, comes out, moves in from the INI file;
#   2. the same keyring locked: the password falls back to the INI file;
#   3. no session bus at all: the same fallback;
#   4. a secret service that takes calls and never answers: the wait ends.
set -euo pipefail
binary=$1

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export HOME=$scratch/home
export XDG_CONFIG_HOME=$HOME/.config XDG_DATA_HOME=$HOME/.local/share XDG_CACHE_HOME=$HOME/.cache
export XDG_RUNTIME_DIR=$scratch/run
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset DISPLAY WAYLAND_DISPLAY XDG_CURRENT_DESKTOP DESKTOP_SESSION GNOME_DESKTOP_SESSION_ID \
      KDE_FULL_SESSION KDE_SESSION_VERSION GNOME_KEYRING_CONTROL SSH_AUTH_SOCK
export ZEVUR_KEYRING_TEST=1

echo "== unlocked keyring"
# --unlock creates the login keyring with the password read from stdin and
# unlocks it; the daemon ends when the session bus goes away.
dbus-run-session -- bash -c '
  set -euo pipefail
  printf %s throwaway | gnome-keyring-daemon --unlock --components=secrets --daemonize >/dev/null
  "$0" storeRoundTrip passwordMovesIntoStore
' "$binary"

echo "== locked keyring"
dbus-run-session -- bash -c '
  set -euo pipefail
  gnome-keyring-daemon --components=secrets --daemonize >/dev/null
  "$0" fieldFallsBackToFile
' "$binary"

echo "== no session bus"
DBUS_SESSION_BUS_ADDRESS=unix:path=$scratch/no-bus "$binary" fieldFallsBackToFile

echo "== a secret service that never answers"
# The test itself owns the service name before anything can activate a keyring.
dbus-run-session -- "$binary" silentServiceCountsAsUnavailable
