#!/usr/bin/env bash
# The shipped Icinga 2 CheckCommand (docs/icinga2/zevur-ezaz.conf) in a real
# Icinga 2: a configuration that includes it must validate without an error
# or warning; then a daemon with a throwaway configuration and state folder
# runs the check against a local nginx page at 95 % of the limit. The service
# must reach WARNING with the program's own status line, and Icinga's own
# reading of the performance data (parse_performance_data) must give
# `traffic` as the bytes that the Prometheus file of the same check names.
#
#   icinga2-test.sh PROGRAM SETTINGS_TOOL
# PROGRAM is the zevur-ezaz to test, SETTINGS_TOOL the build's
# zevur-demo-settings (writes the site's settings file).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
program=$(realpath "$1")
settings_tool=$2

command -v icinga2 >/dev/null || { echo "icinga2 is missing (Debian package icinga2)"; exit 1; }

work=$(mktemp -d /tmp/zevur-icinga2.XXXXXX)
daemon_pid=
cleanup() {
  if [ -n "$daemon_pid" ]; then
    kill "$daemon_pid" 2>/dev/null || true
    wait "$daemon_pid" 2>/dev/null || true
  fi
  bash "$top/tools/statistics-server.sh" stop "$work/site" || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*"
  for log in "$work/validate.log" "$work/daemon.log" "$work/state/log/icinga2/icinga2.log"; do
    [ -s "$log" ] && { echo "--- $log"; tail -n 30 "$log"; }
  done
  exit 1
}

wait_for() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@" >/dev/null 2>&1; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.2
  done
}

# The site: this month at 950 MB of a 1000 MB limit.
port=$((20000 + RANDOM % 20000))
while (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; do port=$((port + 1)); done
MONTH_MB=950 bash "$top/tools/demo/make-page.sh" >"$work/page.html"
bash "$top/tools/statistics-server.sh" start "$work/site" "$port" demo geheim "$work/page.html" >/dev/null
# Icinga gives a plugin no standard input: the password comes from the
# settings file, scrambled there as the program keeps it without a keyring.
"$settings_tool" "$work/site.ini" "127.0.0.1:$port" 1000 demo geheim

# The CheckCommand finds the program on the daemon's PATH.
mkdir -p "$work/bin" "$work/textfile" "$work/perfdata" "$work/home"
ln -s "$program" "$work/bin/zevur-ezaz"

cat >"$work/icinga2.conf" <<CONF
include <itl>
include "$top/docs/icinga2/zevur-ezaz.conf"

object CheckerComponent "checker" { }

object PerfdataWriter "perfdata" {
  service_perfdata_path = "$work/perfdata/service"
  service_temp_path = "$work/perfdata/service.tmp"
  host_perfdata_path = "$work/perfdata/host"
  host_temp_path = "$work/perfdata/host.tmp"
  rotation_interval = 1s
  // The output last: it runs on over the lines of the month listing.
  service_format_template = "STATE::\$service.state\$\tTRAFFIC::\$service.vars.traffic_as_icinga_reads_it\$\tOUTPUT::\$service.output\$"
}

object Host "site" {
  check_command = "dummy"
  enable_active_checks = false
}

object Service "traffic" {
  host_name = "site"
  check_command = "zevur_ezaz_traffic"
  check_interval = 2s
  retry_interval = 2s
  vars.zevur_ezaz_ini = "$work/site.ini"
  vars.zevur_ezaz_prometheus = "$work/textfile/site.prom"
  // Icinga's own parser of performance data, on the traffic item.
  vars.traffic_as_icinga_reads_it = {{
    var result = get_service("site", "traffic").last_check_result
    if (!result) { return "" }
    for (item in result.performance_data) {
      var parsed = parse_performance_data(item)
      if (parsed.label == "traffic") { return parsed.value + " " + parsed.unit }
    }
    return "none"
  }}
}
CONF

state=$work/state
mkdir -p "$state"/{data,log,cache,spool,run}
defines=(-DConfiguration.DataDir="$state/data" -DConfiguration.LogDir="$state/log"
  -DConfiguration.CacheDir="$state/cache" -DConfiguration.SpoolDir="$state/spool"
  -DConfiguration.InitRunDir="$state/run" -DConfiguration.RunAsUser="$(id -un)"
  -DConfiguration.RunAsGroup="$(id -gn)")
# A plugin's environment as on a server: no desktop session, no keyring.
environment=(env -i PATH="$work/bin:/usr/sbin:/usr/bin:/sbin:/bin" HOME="$work/home" LC_ALL=C.UTF-8
  DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus")
for name in ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS; do
  [ -n "${!name:-}" ] && environment+=("$name=${!name}")
done

echo "== icinga2 daemon -C with the CheckCommand included"
if ! "${environment[@]}" icinga2 daemon -C -c "$work/icinga2.conf" "${defines[@]}" >"$work/validate.log" 2>&1; then
  fail "the configuration does not validate"
fi
if grep -E '(critical|warning)/' "$work/validate.log"; then
  fail "validation reports errors or warnings"
fi

echo "== the daemon runs the check"
"${environment[@]}" icinga2 daemon -c "$work/icinga2.conf" "${defines[@]}" >"$work/daemon.log" 2>&1 &
daemon_pid=$!
warning_line() {
  cat "$work/perfdata"/service* 2>/dev/null | grep '^STATE::WARNING' | grep -v 'TRAFFIC::\(\t\|$\)' | head -n1 | grep .
}
wait_for 60 warning_line || fail "the service did not reach WARNING within 60 s: $(cat "$work/perfdata"/service* 2>/dev/null | head -n3)"
line=$(warning_line)

kill "$daemon_pid"
wait_for 30 eval "! kill -0 $daemon_pid" || fail "the daemon did not end on SIGTERM"
wait "$daemon_pid" 2>/dev/null || true
daemon_pid=

echo "== what Icinga recorded"
echo "$line" | tr '\t' '\n' | sed 's/^/   /'

# The program's own status line for the same site, run directly.
own=$("${environment[@]}" zevur-ezaz --check --ini "$work/site.ini" 2>/dev/null | head -n1 | tr -d '\r') || true
own_text=${own%% | *}
output=$(echo "$line" | tr '\t' '\n' | sed -n 's/^OUTPUT:://p')
[ "${output%"${output##*[! ]}"}" = "$own_text" ] ||
  fail "Icinga's output '$output' is not the program's status line '$own_text'"

traffic=$(echo "$line" | tr '\t' '\n' | sed -n 's/^TRAFFIC:://p')
prometheus=$(awk '/^zevur_ezaz_current_month_traffic_bytes[{ ]/ {print $2}' "$work/textfile/site.prom")
[ -n "$prometheus" ] || fail "the check run by Icinga wrote no traffic to its Prometheus file"
[ "$traffic" = "$prometheus bytes" ] ||
  fail "Icinga reads traffic as '$traffic', the Prometheus file of the same check says $prometheus bytes"
echo "PASS: WARNING with the program's status line; traffic = $traffic in both"
