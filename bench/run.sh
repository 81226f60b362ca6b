#!/usr/bin/env bash
# Builds the benchmarks (Release, into build-bench/), runs all six and prints
# one table of figures, goals and ratios, which also goes to bench/results.md.
#
#   bash bench/run.sh
#
# Environment: RUNS (start-up runs per program, 20), CHECK_RUNS (checks per
# series, 30), REST_SECONDS (30), REST_SETTLE_MS (5000), HISTORY_YEARS (10),
# JOBS (build jobs, 2), SKIP_BUILD=1.
# Starts nginx (tools/statistics-server.sh), Xvfb and a tray host (tint2) of
# its own and stops exactly those, by their process ids, when it ends.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
build=$root/build-bench
runs=${RUNS:-20}
check_runs=${CHECK_RUNS:-30}
history_years=${HISTORY_YEARS:-10}
rest_seconds=${REST_SECONDS:-30}
rest_settle_ms=${REST_SETTLE_MS:-5000}
jobs=${JOBS:-2}
load_before=$(cut -d' ' -f1-3 /proc/loadavg)

work=$(mktemp -d /tmp/zevur-bench.XXXXXX)
started_pids=()
server_dirs=()

cleanup() {
  local dir pid
  for dir in "${server_dirs[@]}"; do
    bash "$root/tools/statistics-server.sh" stop "$dir" || true
  done
  for pid in "${started_pids[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in "${started_pids[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT

log() { echo "== $*" >&2; }

# ---------------------------------------------------------------- helpers

# quantile Q < numbers: linear interpolation between the sorted values.
quantile() {
  sort -g | awk -v q="$1" '{ v[NR] = $1 }
    END { if (NR == 0) { print "nan"; exit }
          p = q * (NR - 1); b = int(p); a = (b + 1 < NR) ? b + 1 : b
          printf "%.6g\n", v[b + 1] + (v[a + 1] - v[b + 1]) * (p - b) }'
}

# calc EXPRESSION: floating-point arithmetic (awk).
calc() { awk "BEGIN { printf \"%.6g\n\", $1 }"; }

# fmt DECIMALS NUMBER
fmt() { awk -v d="$1" -v n="$2" 'BEGIN { printf "%." d "f\n", n }'; }

# verdict VALUE LIMIT: met when VALUE <= LIMIT (or < with strict).
verdict() {
  awk -v v="$1" -v l="$2" -v s="${3:-}" 'BEGIN {
    ok = (s == "strict") ? (v < l) : (v <= l); print ok ? "met" : "**not met**" }'
}

# field KEY < "key=value ..." lines: the values of KEY, one a line.
field() { grep -o "\b$1=[^ ]*" | cut -d= -f2; }

free_port() {
  local port
  for port in $(shuf -i 20000-60000 -n 50); do
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
      echo "$port"
      return
    fi
  done
  echo "no free port" >&2
  return 1
}

rows=()
# row NAME FIGURE REFERENCE RATIO GOAL VERDICT
row() { rows+=("| $1 | $2 | $3 | $4 | $5 | $6 |"); }

# ---------------------------------------------------------------- build

if [ "${SKIP_BUILD:-0}" != 1 ]; then
  log "building into $build"
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DZEVUR_BUILD_BENCH=ON -DZEVUR_BUILD_TESTS=OFF > "$work/cmake.log"
  cmake --build "$build" -j "$jobs" > "$work/build.log" || { cat "$work/build.log"; exit 1; }
fi
bin=$build/bench
program=$build/src/zevur-ezaz

# ---------------------------------------------------------------- 1. evaluation

log "1. evaluation throughput"
"$bin/zevur-evaluationbench" --benchmark_repetitions=5 --benchmark_min_time=0.2 \
  --benchmark_format=json \
  --benchmark_out="$work/evaluation.json" --benchmark_out_format=json > /dev/null 2>&1

# eval_cpu NAME SIZE: CPU time per iteration (us), the best of the
# repetitions: on a shared machine the least disturbed one is the cost.
eval_cpu() {
  jq -r --arg n "$1/$2" '[.benchmarks[] | select(.run_type == "iteration" and .run_name == $n)
    | .cpu_time] | min' "$work/evaluation.json"
}
eval_chars() {
  jq -r --arg n "BM_Evaluate/$1" '[.benchmarks[] | select(.run_name == $n) | .chars] | first' \
    "$work/evaluation.json"
}
declare -A size_label=([10240]="10 KB" [1048576]="1 MB" [10485760]="10 MB")
declare -A per_char
for size in 10240 1048576 10485760; do
  chars=$(eval_chars "$size")
  lower=$(eval_cpu BM_LowerCase "$size")
  evaluation=$(eval_cpu BM_Evaluate "$size")
  # Characters of the page = bytes of the Latin-1 page on the wire.
  eval_mbs=$(calc "$chars / $evaluation")
  lower_mbs=$(calc "$chars / $lower")
  ratio=$(calc "$evaluation / $lower")
  per_char[$size]=$(calc "$evaluation / $chars")
  row "1 Evaluation, ${size_label[$size]} page" "$(fmt 1 "$eval_mbs") MB/s" \
    "lower-casing $(fmt 1 "$lower_mbs") MB/s" "$(fmt 2 "$ratio")x" "<= 10x" "$(verdict "$ratio" 10)"
done
growth=$(calc "${per_char[10485760]} / ${per_char[1048576]}")
row "1 Evaluation, cost per byte 10 MB / 1 MB" "$(fmt 2 "$growth")x" "" "" "<= 1.1x" \
  "$(verdict "$growth" 1.1)"
growth_small=$(calc "${per_char[10485760]} / ${per_char[10240]}")
row "1 Evaluation, cost per byte 10 MB / 10 KB" "$(fmt 2 "$growth_small")x" "" "" "(info)" ""

# ---------------------------------------------------------------- 2. check

log "2. check latency"
login=bench
password=$(head -c 12 /dev/urandom | base64 | tr -dc 'A-Za-z0-9')
# start_server NAME [PAGE]: sets server_port. Not run in a subshell, so
# that cleanup knows the server.
start_server() {
  local dir=$work/$1
  server_port=$(free_port)
  server_dirs+=("$dir")
  bash "$root/tools/statistics-server.sh" start "$dir" "$server_port" "$login" "$password" \
    ${2:+"$2"} > /dev/null
}
start_server site
check_port=$server_port
"$bin/zevur-checkbench" --write-page 1048576 "$work/page-1mb.html"
start_server site-1mb "$work/page-1mb.html"
big_port=$server_port
page_bytes=$(stat -c %s "$work/site/www/logs/traffic.html")

"$bin/zevur-checkbench" --domain "127.0.0.1:$check_port" --login "$login" --password "$password" \
  --runs "$check_runs" > "$work/check.txt"
"$bin/zevur-checkbench" --domain "127.0.0.1:$big_port" --login "$login" --password "$password" \
  --runs 10 > "$work/check-1mb.txt"

# series FILE NAME KEY
series() { grep "^series=$2 " "$1" | field "$3"; }
spread() { echo "$(fmt 2 "$(series "$1" "$2" p25_ms)")-$(fmt 2 "$(series "$1" "$2" p75_ms)")"; }
ms() { echo "$(fmt 2 "$(series "$1" "$2" median_ms)") ms ($(spread "$1" "$2"))"; }
curl_ms=$(series "$work/check.txt" curl median_ms)
for kind in warm cold; do
  check_ms=$(series "$work/check.txt" "$kind" median_ms)
  ratio=$(calc "$check_ms / $curl_ms")
  label="reused InetCtrl, as the window"
  [ "$kind" = cold ] && label="new InetCtrl per check"
  row "2 Check, ${page_bytes}-byte page, $label" "$(ms "$work/check.txt" "$kind")" \
    "curl --user $(ms "$work/check.txt" curl)" "$(fmt 2 "$ratio")x" "(info)" ""
done
row "2 Check, first in the process" "$(ms "$work/check.txt" first)" "" "" "(info)" ""
row "2 Check, parts (warm): transfer / chunk reading / evaluation" \
  "$(fmt 3 "$(series "$work/check.txt" warm-transfer median_ms)") / $(fmt 3 "$(series "$work/check.txt" warm-read median_ms)") / $(fmt 3 "$(series "$work/check.txt" warm-evaluate median_ms)") ms" \
  "" "" "(info)" ""
anyauth_ms=$(series "$work/check.txt" curl-anyauth median_ms)
challenge_ms=$(series "$work/check.txt" qnam-challenge median_ms)
row "2 Bare Qt request, credentials on the 401 (2 requests)" "$(ms "$work/check.txt" qnam-challenge)" \
  "curl --anyauth $(ms "$work/check.txt" curl-anyauth)" "$(fmt 2 "$(calc "$challenge_ms / $anyauth_ms")")x" "(info)" ""
row "2 Bare Qt request, Authorization sent at once (1 request)" "$(ms "$work/check.txt" qnam-preemptive)" \
  "curl --user $(ms "$work/check.txt" curl)" \
  "$(fmt 2 "$(calc "$(series "$work/check.txt" qnam-preemptive median_ms) / $curl_ms")")x" "(info)" ""
row "2 Check, 1 MB page (warm): total; transfer / chunk reading / evaluation" \
  "$(ms "$work/check-1mb.txt" warm); $(fmt 2 "$(series "$work/check-1mb.txt" warm-transfer median_ms)") / $(fmt 2 "$(series "$work/check-1mb.txt" warm-read median_ms)") / $(fmt 2 "$(series "$work/check-1mb.txt" warm-evaluate median_ms)") ms" \
  "curl --user $(ms "$work/check-1mb.txt" curl)" \
  "$(fmt 2 "$(calc "$(series "$work/check-1mb.txt" warm median_ms) / $(series "$work/check-1mb.txt" curl median_ms)")")x" "(info)" ""

# ---------------------------------------------------------------- 3. start-up and memory

log "3. start-up and memory"
display_file=$work/display
Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 1280x1024x24 3> "$display_file" 2> "$work/xvfb.log" &
started_pids+=($!)
for _ in $(seq 100); do [ -s "$display_file" ] && break; sleep 0.05; done
export DISPLAY=:$(cat "$display_file")
# A tray host: tint2 needs the number of desktops on the root window.
xprop -root -f _NET_NUMBER_OF_DESKTOPS 32c -set _NET_NUMBER_OF_DESKTOPS 1
cat > "$work/tint2rc" <<'CONF'
panel_items = S
panel_position = bottom center horizontal
panel_size = 100% 32
systray_padding = 2 2 2
systray_icon_size = 24
CONF
tint2 -c "$work/tint2rc" > "$work/tint2.log" 2>&1 &
started_pids+=($!)
for _ in $(seq 100); do grep -q "systray started" "$work/tint2.log" 2>/dev/null && break; sleep 0.05; done

# Both programs run with the same throwaway environment: no real settings,
# a copy of the program in a folder of its own so that its INI file lands
# there, and either no session bus (the secret store fails at once) or the
# usual desktop's: a session bus with an unlocked keyring that holds the
# password.
make_home() { # NAME -> directory with app/, home/, config/, runtime/
  local dir=$work/$1
  mkdir -p "$dir/app" "$dir/home" "$dir/config" "$dir/runtime"
  chmod 700 "$dir/runtime"
  cp "$program" "$dir/app/zevur-ezaz"
  echo "$dir"
}
bus_address=
in_home() { # DIR COMMAND...
  local dir=$1
  shift
  env HOME="$dir/home" XDG_CONFIG_HOME="$dir/config" XDG_RUNTIME_DIR="$dir/runtime" \
    DBUS_SESSION_BUS_ADDRESS="${bus_address:-unix:path=$dir/no-bus}" QT_QPA_PLATFORM=xcb \
    LC_ALL=C.UTF-8 LANG=C.UTF-8 "$@"
}
watch_start() { # HOME TITLE PROGRAM [ARG] -> key=value line, with maxrss_time_kb from /usr/bin/time -v
  local line
  line=$(in_home "$1" "$bin/zevur-windowwatch" --title "$2" --settle 300 -- \
    /usr/bin/time -v -o "$work/time.txt" "${@:3}")
  echo "$line maxrss_time_kb=$(grep 'Maximum resident set size' "$work/time.txt" | awk '{print $NF}')"
}
text_label="Domain-Name"
banner=$root/resources/banner.jpg
# start_series HOME SUFFIX: the program, the minimal window, the minimal
# window with one label and the one with the main window's kinds of widgets
# take turns, each run in another order, after one run of each, so that all
# find the fonts and libraries cached.
start_series() {
  local home=$1 suffix=$2
  watch_start "$home" Zevur-Ezaz "$home/app/zevur-ezaz" > /dev/null
  watch_start "$home" Minimal "$bin/zevur-minimal" > /dev/null
  watch_start "$home" Minimal "$bin/zevur-minimal" "$text_label" > /dev/null
  watch_start "$home" Minimal "$bin/zevur-minimal" --widgets "$banner" > /dev/null
  : > "$work/start-program$suffix.txt"
  : > "$work/start-minimal$suffix.txt"
  : > "$work/start-text$suffix.txt"
  : > "$work/start-widgets$suffix.txt"
  for i in $(seq "$runs"); do
    for step in 0 1 2 3; do
      case $(( (i + step) % 4 )) in
        0) watch_start "$home" Zevur-Ezaz "$home/app/zevur-ezaz" >> "$work/start-program$suffix.txt" ;;
        1) watch_start "$home" Minimal "$bin/zevur-minimal" >> "$work/start-minimal$suffix.txt" ;;
        2) watch_start "$home" Minimal "$bin/zevur-minimal" "$text_label" >> "$work/start-text$suffix.txt" ;;
        3) watch_start "$home" Minimal "$bin/zevur-minimal" --widgets "$banner" \
             >> "$work/start-widgets$suffix.txt" ;;
      esac
    done
  done
}
stat_of() { # FILE KEY Q
  field "$2" < "$1" | quantile "$3"
}
quartiles() { echo "$(fmt "$3" "$(stat_of "$1" "$2" 0.25)")-$(fmt "$3" "$(stat_of "$1" "$2" 0.75)")"; }
# start_rows SUFFIX WHERE: the rows of one series.
start_rows() {
  local suffix=$1 where=$2 start_p start_m start_t start_w rss_p rss_m rss_t rss_w ratio
  start_p=$(stat_of "$work/start-program$suffix.txt" shown_ms 0.5)
  start_m=$(stat_of "$work/start-minimal$suffix.txt" shown_ms 0.5)
  ratio=$(calc "$start_p / $start_m")
  row "3 Start-up, exec to window mapped, $where ($runs runs each)" \
    "$(fmt 1 "$start_p") ms ($(quartiles "$work/start-program$suffix.txt" shown_ms 1))" \
    "minimal $(fmt 1 "$start_m") ms ($(quartiles "$work/start-minimal$suffix.txt" shown_ms 1))" \
    "$(fmt 2 "$ratio")x" "<= 1.5x" "$(verdict "$ratio" 1.5)"
  start_t=$(stat_of "$work/start-text$suffix.txt" shown_ms 0.5)
  row "3 Start-up, minimal with one label (fonts loaded), $where" \
    "$(fmt 1 "$start_t") ms ($(quartiles "$work/start-text$suffix.txt" shown_ms 1))" \
    "zevur-ezaz $(fmt 1 "$start_p") ms" "$(fmt 2 "$(calc "$start_p / $start_t")")x" "(info)" ""
  rss_p=$(stat_of "$work/start-program$suffix.txt" maxrss_time_kb 0.5)
  rss_m=$(stat_of "$work/start-minimal$suffix.txt" maxrss_time_kb 0.5)
  ratio=$(calc "$rss_p / $rss_m")
  row "3 Peak resident memory (/usr/bin/time -v), $where" "$(fmt 1 "$(calc "$rss_p / 1024")") MiB" \
    "minimal $(fmt 1 "$(calc "$rss_m / 1024")") MiB" "$(fmt 2 "$ratio")x" "<= 1.3x" "$(verdict "$ratio" 1.3)"
  rss_t=$(stat_of "$work/start-text$suffix.txt" maxrss_time_kb 0.5)
  row "3 Peak resident memory, minimal with one label, $where" "$(fmt 1 "$(calc "$rss_t / 1024")") MiB" \
    "zevur-ezaz $(fmt 1 "$(calc "$rss_p / 1024")") MiB" "$(fmt 2 "$(calc "$rss_p / $rss_t")")x" "(info)" ""
  # The floor of a window made of the main window's kinds of widgets, beside
  # the empty one the goals are measured against.
  start_w=$(stat_of "$work/start-widgets$suffix.txt" shown_ms 0.5)
  row "3 Start-up, minimal with the main window's kinds of widgets, $where" \
    "$(fmt 1 "$start_w") ms ($(quartiles "$work/start-widgets$suffix.txt" shown_ms 1))" \
    "minimal $(fmt 1 "$start_m") ms" "$(fmt 2 "$(calc "$start_w / $start_m")")x" "(info)" ""
  rss_w=$(stat_of "$work/start-widgets$suffix.txt" maxrss_time_kb 0.5)
  row "3 Peak resident memory, minimal with the main window's kinds of widgets, $where" \
    "$(fmt 1 "$(calc "$rss_w / 1024")") MiB" "minimal $(fmt 1 "$(calc "$rss_m / 1024")") MiB" \
    "$(fmt 2 "$(calc "$rss_w / $rss_m")")x" "(info)" ""
}

start_home=$(make_home start)
start_series "$start_home" ""
start_rows "" "no session bus"

# A session bus that starts nothing on demand, and the keyring's daemon on
# it, unlocked, both ended by their process ids.
keyring_home=$(make_home keyring)
sed 's#<standard_session_servicedirs */>##' /usr/share/dbus-1/session.conf > "$work/session.conf"
dbus-daemon --config-file="$work/session.conf" --fork --nopidfile \
  --print-address=5 --print-pid=6 5> "$work/bus-address" 6> "$work/bus-pid"
started_pids+=("$(cat "$work/bus-pid")")
bus_address=$(head -1 "$work/bus-address")
printf %s bench > "$work/keyring-password"
in_home "$keyring_home" gnome-keyring-daemon --foreground --unlock --components=secrets \
  < "$work/keyring-password" > "$work/keyring.log" 2>&1 &
started_pids+=($!)
for _ in $(seq 100); do
  in_home "$keyring_home" dbus-send --session --print-reply --dest=org.freedesktop.DBus \
    /org/freedesktop/DBus org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null |
    grep -q "boolean true" && break
  sleep 0.05
done
# Stored as the program stores it: the entry names the settings file.
printf %s secret | in_home "$keyring_home" secret-tool store --label=Zevur-Ezaz \
  xdg:schema org.qt.keychain server Zevur-Ezaz \
  user "password:$(realpath "$keyring_home/app")/Zevur-Ezaz.ini" type plaintext
start_series "$keyring_home" "-keyring"
start_rows "-keyring" "keyring holding the password"
bus_address=

# ---------------------------------------------------------------- 4. at rest

# Context switches of all threads of a program (/proc/PID/task/*/status)
# while it rests: each is a wake-up of one of its threads. The program hidden
# by the close box, the program shown and the minimal window rest one after
# another, each after settling: side by side, the hiding of one window would
# send the others X events in their time at rest.
log "4. at rest (${rest_seconds} s after ${rest_settle_ms} ms, three programs one after another)"
hidden_home=$(make_home rest-hidden)
shown_home=$(make_home rest-shown)
rest_watch() { # HOME TITLE OUTPUT PROGRAM [--hide]
  in_home "$1" "$bin/zevur-windowwatch" --title "$2" --settle "$rest_settle_ms" ${5:+"$5"} \
    --idle "$rest_seconds" -- "$4" > "$3"
}
rest_watch "$hidden_home" Zevur-Ezaz "$work/rest-hidden.txt" "$hidden_home/app/zevur-ezaz" --hide || true
rest_watch "$shown_home" Zevur-Ezaz "$work/rest-shown.txt" "$shown_home/app/zevur-ezaz" || true
rest_watch "$start_home" Minimal "$work/rest-minimal.txt" "$bin/zevur-minimal" || true
rest_minimal=$(field idle_wakeups_per_s < "$work/rest-minimal.txt")
rest_line() { # FILE
  echo "$(fmt 2 "$(field idle_wakeups_per_s < "$1")") switches/s, $(fmt 3 "$(field idle_cpu_pct < "$1")") % of one core"
}
rest_row() { # LABEL FILE
  local above
  above=$(calc "$(field idle_wakeups_per_s < "$2") - $rest_minimal")
  row "4 At rest, ${rest_seconds} s after ${rest_settle_ms} ms, $1" "$(rest_line "$2")" \
    "minimal $(rest_line "$work/rest-minimal.txt")" "$(awk -v a="$above" 'BEGIN { printf "%+.2f", a }')/s" "<= minimal + 0.2/s" \
    "$(verdict "$above" 0.2)"
}
hidden_label="hidden by the close box"
[ "$(field hidden < "$work/rest-hidden.txt")" = 1 ] || hidden_label="close request did NOT hide it"
rest_row "$hidden_label" "$work/rest-hidden.txt"
rest_row "window shown" "$work/rest-shown.txt"

# ---------------------------------------------------------------- 5. chart

log "5. charting by number of months"
QT_QPA_PLATFORM=offscreen "$bin/zevur-chartbench" --benchmark_repetitions=3 \
  --benchmark_min_time=0.2 --benchmark_format=json \
  --benchmark_out="$work/chart.json" --benchmark_out_format=json > /dev/null 2>&1
# chart_ms NAME: CPU time per iteration (ms), the best of the repetitions.
chart_ms() {
  jq -r --arg n "$1" '[.benchmarks[] | select(.run_type == "iteration" and .run_name == $n)
    | .cpu_time] | min' "$work/chart.json"
}
chart_base=$(chart_ms BM_ChartRows/120/1)
for rows_count in 4000 700000; do
  chart_same=$(chart_ms "BM_ChartRows/$rows_count/1")
  ratio=$(calc "$chart_same / $chart_base")
  row "5 Chart, $rows_count months all with the same label" "$(fmt 2 "$chart_same") ms" \
    "120 months $(fmt 2 "$chart_base") ms" "$(fmt 2 "$ratio")x" "<= 3x" "$(verdict "$ratio" 3)"
done
largest=$(chart_ms BM_EvaluateAndChartLargestPage)
row "5 Largest page (16 MiB, one short row after another) evaluated and charted" \
  "$(fmt 1 "$largest") ms" "" "" "< 1000 ms" "$(verdict "$largest" 1000 strict)"

# ---------------------------------------------------------------- 6. history

log "6. history: ten years of ten sites, a check's write, opening the file"
"$bin/zevur-historybench" --file "$work/history.sqlite" --years "$history_years" \
  > "$work/history.txt"
history_field() { grep "^$1 " "$work/history.txt" | field "$2"; }
history_bytes=$(history_field generated size_bytes)
row "6 History of hourly checks of 10 sites for $history_years years ($(history_field generated checks) checks through the program's write)" \
  "$(fmt 2 "$(calc "$history_bytes / 1e6")") MB ($(history_field rows readings) readings, $(history_field rows months) months)" \
  "" "" "< 5 MB" "$(verdict "$history_bytes" 5000000 strict)"
kept_ms=$(series "$work/history.txt" write-kept-open median_ms)
row "6 History, a check's write, the file kept open as by the window (100 checks)" \
  "$(ms "$work/history.txt" write-kept-open)" "" "" "< 2 ms" "$(verdict "$kept_ms" 2 strict)"
row "6 History, a check's write, the file opened for it as by --check" \
  "$(ms "$work/history.txt" write-opened-per-check)" "" "" "(info)" ""
# Each in a new process, taking turns: what the choice of library costs.
: > "$work/open-sqlite.txt"
: > "$work/open-qsqlite.txt"
for _ in $(seq "$runs"); do
  "$bin/zevur-historybench" --open-sqlite "$work/history.sqlite" >> "$work/open-sqlite.txt"
  "$bin/zevur-historybench" --open-qsqlite "$work/history.sqlite" >> "$work/open-qsqlite.txt"
done
open_c=$(stat_of "$work/open-sqlite.txt" open_ms 0.5)
open_qt=$(stat_of "$work/open-qsqlite.txt" open_ms 0.5)
row "6 History, opening the file in a new process: SQLite C library ($runs runs each)" \
  "$(fmt 2 "$open_c") ms ($(quartiles "$work/open-sqlite.txt" open_ms 2))" \
  "Qt SQL, QSQLITE $(fmt 2 "$open_qt") ms ($(quartiles "$work/open-qsqlite.txt" open_ms 2))" \
  "$(fmt 2 "$(calc "$open_c / $open_qt")")x" "(info)" ""

# ---------------------------------------------------------------- table

mem_total=$(awk '/MemTotal/ { printf "%.1f GiB", $2 / 1048576 }' /proc/meminfo)
cpu_model=$(awk -F': ' '/model name/ { print $2; exit }' /proc/cpuinfo)
qt_version=$(dpkg-query -W -f='${Version}' libqt6core6 2>/dev/null || echo "?")
commit=$(git -C "$root" rev-parse --short HEAD 2>/dev/null || echo "?")
{
  echo "# Benchmark results"
  echo
  echo "Run $(date -u '+%Y-%m-%d %H:%M UTC') on commit $commit: $(nproc) CPUs ($cpu_model), $mem_total RAM,"
  echo "Linux $(uname -r), Qt $qt_version, load average before the run $load_before, after it"
  echo "$(cut -d' ' -f1-3 /proc/loadavg)."
  echo "Evaluation: CPU time, best of 5 repetitions. Elsewhere medians; in brackets the 25th-75th"
  echo "percentiles. MB = 10^6 bytes (characters) of the page."
  echo
  echo "| Benchmark | Figure | Reference | Ratio | Goal | Result |"
  echo "|---|---|---|---|---|---|"
  printf '%s\n' "${rows[@]}"
} | tee "$here/results.md"
