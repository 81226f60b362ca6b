#!/usr/bin/env bash
# Runs a test program on a private session bus that starts no service on
# demand, with a throwaway home: nothing of the user's own keyring or
# settings is reached, and only what the test itself puts on the bus answers.
set -euo pipefail
binary=$1
shift

source "$(dirname "$0")/private-session.sh"
export ZEVUR_PRIVATE_BUS=1
dbus-run-session --config-file="$bus_config" -- "$binary" "$@"
