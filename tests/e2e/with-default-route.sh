#!/usr/bin/env bash
# Runs COMMAND where the machine counts as online for the program's automatic
# check: a default route through an interface that is up (the program reads
# /proc/net/route and /sys/class/net, nothing else).
#
#   with-default-route.sh COMMAND [ARG...]
#
# A machine with such a route runs COMMAND as it is; the program then names
# the machine's own connection (e.g. "LAN-Verbindung (eth0)"). A build
# machine without one (a container cut off from any network) gives COMMAND a
# network of its own: a new network namespace with the loopback interface up
# and the default route through it, and a /sys that shows that namespace, so
# the program sees the connection "lo". Everything COMMAND starts, the web
# server on 127.0.0.1 included, lives in that namespace with it.
# ZEVUR_E2E_OWN_NETWORK=1 takes the second way on any machine.
# Exit status 77 (a skipped test) when neither way is open.
set -euo pipefail

# An interface counts as up as the program judges it: "up", or "unknown"
# with carrier (point-to-point links and loopback report no state).
interface_up() {
  local state
  state=$(cat "/sys/class/net/$1/operstate" 2>/dev/null || true)
  [ "$state" = up ] && return 0
  [ "$state" = unknown ] && [ "$(cat "/sys/class/net/$1/carrier" 2>/dev/null)" = 1 ]
}

has_default_route() {
  local iface destination flags mask
  while read -r iface destination _ flags _ _ _ mask _; do
    [ "$destination" = 00000000 ] && [ "$mask" = 00000000 ] || continue
    (( 0x$flags & 1 )) || continue
    interface_up "$iface" && return 0
  done < <(tail -n +2 /proc/net/route)
  return 1
}

if [ "${ZEVUR_E2E_OWN_NETWORK:-0}" != 1 ] && has_default_route; then
  exec "$@"
fi

echo "with-default-route.sh: the run gets a network namespace of its own with a default route"
if ! unshare --net --mount true 2>/dev/null; then
  echo "with-default-route.sh: cannot create a network namespace (needs root): skipped" >&2
  exit 77
fi
exec unshare --net --mount bash -c '
  set -euo pipefail
  mount -t sysfs sysfs /sys
  ip link set lo up
  ip route add default dev lo
  exec "$@"
' with-default-route "$@"
