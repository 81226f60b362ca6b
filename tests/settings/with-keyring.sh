#!/usr/bin/env bash
# Runs tst_keychain against a real gnome-keyring without touching the user's
# own: a throwaway home, private D-Bus sessions that end with each run, no
# display (so no unlock prompt can appear). The home and its keyring last
# through all runs, so a password kept in the first is looked for in the last:
#   1. the keyring unlocked: the password goes in, comes out, is replaced and
#      not doubled, moves in from the INI file, stays apart per INI file, takes
#      over the entries of earlier versions; another program's item is not
#      read; dbus-monitor sees no password cross the bus in clear;
#   2. the same keyring locked;
#   3. no session bus at all;
#   4. a session bus without any secret service;
#   5. a secret service that takes calls and never answers;
#   6. a bus that starts the keyring's daemon on the first call, ten seconds
#      late, as a desktop's bus starts it at logon;
#   7. the keyring unlocked again: the password kept in 1 is still there.
set -euo pipefail
binary=$1

source "$(dirname "$0")/private-session.sh"
export ZEVUR_KEYRING_TEST=1

# gnome-keyring-daemon --daemonize returns before the daemon has taken its
# name on the bus; a call in between would find no service yet.
keyring_up() {
  for _ in $(seq 200); do
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null |
      grep -q "boolean true" && return 0
    sleep 0.05
  done
  echo "the keyring did not come up" >&2
  return 1
}
export -f keyring_up

echo "== unlocked keyring"
# --unlock creates the login keyring with the password read from stdin and
# unlocks it; the daemon ends when the session bus goes away. dbus-monitor
# records every message on the bus meanwhile; the monitored password must not
# be in it, while the calls that carried it must.
export ZEVUR_MONITORED_PASSWORD="Mitgehört-4711-Lauscher"
capture=$scratch/bus.capture
dbus-run-session --config-file="$bus_config" -- bash -c '
  set -euo pipefail
  printf %s throwaway | gnome-keyring-daemon --unlock --components=secrets --daemonize >/dev/null
  keyring_up
  printf %s "früheres Passwort" | secret-tool store --label=Zevur-Ezaz xdg:schema org.qt.keychain \
    server Zevur-Ezaz user password:/earlier/Zevur-Ezaz.ini type plaintext
  printf %s "nicht unseres" | secret-tool store --label=Fremd server AnderesProgramm \
    user password-id:fremd type plaintext
  dbus-monitor --session --binary >"$1" &
  monitor=$!
  sleep 0.5
  status=0
  "$0" storeRoundTrip writingAgainReplacesEntry entryOfEarlierVersionsIsTakenOver \
       otherProgramsEntryIsNotRead passwordMovesIntoStore eachFileKeepsItsPassword \
       sharedEntryTakenOverOnce monitoredPasswordRoundTrip keepPasswordForLaterRuns || status=$?
  sleep 0.5
  kill "$monitor"
  wait "$monitor" || true
  exit "$status"
' "$binary" "$capture"
if ! grep -aq CreateItem "$capture" || ! grep -aq GetSecret "$capture"; then
  echo "dbus-monitor recorded no secret being stored and read" >&2
  exit 1
fi
if grep -aqF "$ZEVUR_MONITORED_PASSWORD" "$capture"; then
  echo "the password crossed the session bus in clear" >&2
  exit 1
fi

echo "== locked keyring"
dbus-run-session --config-file="$bus_config" -- bash -c '
  set -euo pipefail
  gnome-keyring-daemon --components=secrets --daemonize >/dev/null
  keyring_up
  "$0" fieldFallsBackToFile lockedKeyringWithoutPrompt emptyFieldWritesNothingOverPassword
' "$binary"

echo "== no session bus"
DBUS_SESSION_BUS_ADDRESS=unix:path=$scratch/no-bus "$binary" \
  fieldFallsBackToFile emptyFieldWritesNothingOverPassword

echo "== a session bus without any secret service"
dbus-run-session --config-file="$bus_config" -- "$binary" \
  missingServiceAnswersAtOnce emptyFieldWritesNothingOverPassword

echo "== a secret service that never answers"
# The test itself owns the service name before anything can start a keyring.
dbus-run-session --config-file="$bus_config" -- "$binary" \
  silentServiceGivesNoAnswer emptyFieldWritesNothingOverPassword

echo "== a keyring that the bus starts ten seconds late"
# As on a desktop: the first call starts the daemon through the bus's
# activation, and waits for it.
services=$scratch/services
mkdir -p "$services"
cat >"$scratch/late-keyring" <<'SCRIPT'
#!/bin/sh
sleep 10
printf %s throwaway | exec gnome-keyring-daemon --unlock --components=secrets --foreground
SCRIPT
chmod +x "$scratch/late-keyring"
printf '[D-BUS Service]\nName=org.freedesktop.secrets\nExec=%s\n' "$scratch/late-keyring" \
  >"$services/org.freedesktop.secrets.service"
late_config=$scratch/late-session.conf
sed "s#</busconfig>#<servicedir>$services</servicedir></busconfig>#" "$bus_config" >"$late_config"
dbus-run-session --config-file="$late_config" -- "$binary" lateKeyringIsUsed

echo "== unlocked keyring again"
dbus-run-session --config-file="$bus_config" -- bash -c '
  set -euo pipefail
  printf %s throwaway | gnome-keyring-daemon --unlock --components=secrets --daemonize >/dev/null
  keyring_up
  "$0" passwordSurvived
' "$binary"
