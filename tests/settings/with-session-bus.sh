#!/usr/bin/env bash
# Runs a test program on a private session bus that starts no service on
# demand, with a throwaway home: nothing of the user's own keyring or
# settings is reached, and only what the test itself puts on the bus answers.
set -euo pipefail
binary=$1
shift

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export HOME=$scratch/home
export XDG_CONFIG_HOME=$HOME/.config XDG_DATA_HOME=$HOME/.local/share XDG_CACHE_HOME=$HOME/.cache
export XDG_RUNTIME_DIR=$scratch/run
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset DISPLAY WAYLAND_DISPLAY
export ZEVUR_PRIVATE_BUS=1

bus_config=$scratch/session.conf
sed 's#<standard_session_servicedirs */>##' /usr/share/dbus-1/session.conf >"$bus_config"
exec dbus-run-session --config-file="$bus_config" -- "$binary" "$@"
