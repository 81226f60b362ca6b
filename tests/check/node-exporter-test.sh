#!/usr/bin/env bash
# The file of `--check --prometheus` as Prometheus gets it: the real
# prometheus-node-exporter on 127.0.0.1 with its textfile collector pointed at
# the folder the check writes to. After a check of a local nginx page, a
# scrape of /metrics must hold every series the README documents, with the
# page's values; after a failed check, zevur_ezaz_check_success 0 with the
# time of the last success kept and the traffic figures gone.
#
#   node-exporter-test.sh PROGRAM README
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
program=$1
readme=$2

command -v prometheus-node-exporter >/dev/null ||
  { echo "prometheus-node-exporter is missing (Debian package prometheus-node-exporter)"; exit 1; }

work=$(mktemp -d /tmp/zevur-node-exporter.XXXXXX)
exporter_pid=
cleanup() {
  if [ -n "$exporter_pid" ]; then
    kill "$exporter_pid" 2>/dev/null || true
    wait "$exporter_pid" 2>/dev/null || true
  fi
  bash "$top/tools/statistics-server.sh" stop "$work/site" || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*"
  [ -s "$work/exporter.log" ] && { echo "--- exporter log"; tail -n 20 "$work/exporter.log"; }
  exit 1
}

free_port() {
  local port=$((20000 + RANDOM % 20000))
  while (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; do port=$((port + 1)); done
  echo "$port"
}

# A page of three months, the current one named as "MM/YYYY" so that the
# check finds it whatever the date; German number format as the hosters write.
this_month=$(date +%m/%Y)
last_month=$(date -d "$(date +%Y-%m-15) -1 month" +%m/%Y)
before=$(date -d "$(date +%Y-%m-15) -2 month" +%m/%Y)
cat >"$work/page.html" <<PAGE
<html><body><table>
<tr><th colspan="3">Traffic-Auswertung</th></tr>
<tr><th>Monat</th><th>MB</th><th>Zugriffe</th></tr>
<tr><td>$this_month</td><td>950</td><td>48.213</td></tr>
<tr><td>$last_month</td><td>1.020,55</td><td>39.870</td></tr>
<tr><td>$before</td><td>734,12</td><td>51.002</td></tr>
</table></body></html>
PAGE
site_port=$(free_port)
bash "$top/tools/statistics-server.sh" start "$work/site" "$site_port" demo geheim "$work/page.html" >/dev/null
site=127.0.0.1:$site_port

mkdir -p "$work/textfile" "$work/home"
check() {
  env -i PATH=/usr/bin:/bin HOME="$work/home" LC_ALL=C.UTF-8 \
    DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus" \
    ${ASAN_OPTIONS:+ASAN_OPTIONS=$ASAN_OPTIONS} ${UBSAN_OPTIONS:+UBSAN_OPTIONS=$UBSAN_OPTIONS} \
    "$program" --check --domain "$site" --login demo --limit 1000 --password-stdin \
    --prometheus "$work/textfile/site.prom" --json <<<"$1"
}

exporter_port=$(free_port)
prometheus-node-exporter --web.listen-address="127.0.0.1:$exporter_port" \
  --collector.disable-defaults --collector.textfile \
  --collector.textfile.directory="$work/textfile" >"$work/exporter.log" 2>&1 &
exporter_pid=$!
scrape() {
  curl -sf "http://127.0.0.1:$exporter_port/metrics"
}
for _ in $(seq 100); do scrape >/dev/null 2>&1 && break; sleep 0.1; done
scrape >/dev/null || fail "node_exporter does not answer on 127.0.0.1:$exporter_port"

# value_of METRICS SERIES [LABEL]: the sample's value for this site; the
# exporter writes the labels sorted by name (month before site).
value_of() {
  local labels="${3:+$3,}site=\"$site\""
  { grep -F "$2{$labels} " <<<"$1" || true; } | awk '{print $2}'
}
# same_number A B: equal as numbers (the exporter writes 9.5e+08).
same_number() {
  awk -v a="$1" -v b="$2" 'BEGIN { exit !(a != "" && b != "" && a + 0 == b + 0) }'
}
expect_value() {
  local metrics=$1 series=$2 labels=$3 expected=$4 got
  got=$(value_of "$metrics" "$series" "$labels")
  same_number "$got" "$expected" || fail "$series{$labels}: scraped '$got', expected $expected"
  echo "   $series${labels:+{$labels\}} $got"
}

echo "== a check of the page"
started=$(date +%s)
status=0
json=$(check geheim) || status=$?
# 950 MB of 1000: WARNING.
[ "$status" -eq 1 ] || fail "the check ended with $status: $json"
finished=$(date +%s)
metrics=$(scrape)
grep -q '^node_textfile_scrape_error 0' <<<"$metrics" || fail "the collector could not read the file"

# Every series the README's table documents must be there (the projection
# and the daily budget when the check had them, as its JSON says).
documented=$(sed -n '/^### Prometheus/,/^## /p' "$readme" | grep '^| `zevur_ezaz_' |
  grep -o 'zevur_ezaz_[a-z_]*' | sort -u)
[ "$(wc -l <<<"$documented")" -ge 7 ] || fail "the README documents only: $documented"
projection=$(sed -n 's/.*"projection":\([0-9.e+-]*\).*/\1/p' <<<"$json")
budget=$(sed -n 's/.*"dailyBudget":\([0-9.e+-]*\).*/\1/p' <<<"$json")
recent=$(sed -n 's/.*"projectionRecent":\([0-9.e+-]*\).*/\1/p' <<<"$json")
for series in $documented; do
  case $series in
    zevur_ezaz_check_success) expect_value "$metrics" "$series" "" 1 ;;
    zevur_ezaz_last_success_timestamp_seconds)
      last_success=$(value_of "$metrics" "$series")
      awk -v t="$last_success" -v a="$started" -v b="$finished" 'BEGIN { exit !(t + 0 >= a && t + 0 <= b) }' ||
        fail "last success $last_success is not the time of the check ($started..$finished)"
      echo "   $series $last_success" ;;
    zevur_ezaz_month_traffic_bytes)
      expect_value "$metrics" "$series" "month=\"$this_month\"" 950e6
      expect_value "$metrics" "$series" "month=\"$last_month\"" 1020.55e6
      expect_value "$metrics" "$series" "month=\"$before\"" 734.12e6 ;;
    zevur_ezaz_current_month_traffic_bytes) expect_value "$metrics" "$series" "" 950e6 ;;
    zevur_ezaz_limit_bytes) expect_value "$metrics" "$series" "" 1000e6 ;;
    zevur_ezaz_projection_bytes)
      if [ -n "$projection" ]; then
        expect_value "$metrics" "$series" "" "${projection}e6"
      else
        [ -z "$(value_of "$metrics" "$series")" ] || fail "$series without a projection in the check"
      fi ;;
    zevur_ezaz_daily_budget_bytes) expect_value "$metrics" "$series" "" "${budget}e6" ;;
    zevur_ezaz_projection_recent_bytes)
      # One check gives the history no recent pace yet.
      if [ -n "$recent" ]; then
        expect_value "$metrics" "$series" "" "${recent}e6"
      else
        [ -z "$(value_of "$metrics" "$series")" ] || fail "$series without a recent pace in the check"
      fi ;;
    *) fail "the README documents $series, which this test does not know" ;;
  esac
done

echo "== a failed check (wrong password)"
if out=$(check falsch 2>"$work/check.err"); then
  fail "a refused login passed: $out"
fi
metrics=$(scrape)
expect_value "$metrics" zevur_ezaz_check_success "" 0
expect_value "$metrics" zevur_ezaz_last_success_timestamp_seconds "" "$last_success"
if grep -q '^zevur_ezaz_.*traffic_bytes' <<<"$metrics"; then
  fail "traffic figures are still exported after the failed check"
fi
echo "PASS: every documented series with the page's values; the failure keeps the last success"
