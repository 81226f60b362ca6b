#!/usr/bin/env bash
# The history of checks as a person sees it: two checks of the page with
# different figures for the current month, then "Verlauf ..." opens the
# history window, and its curve is read back from a screenshot: it climbs
# from the first figure to the second, measured against the limit line.
#
#   tools/desktop-testbed.sh -- bash tests/e2e/history.sh [ARTIFACT_DIR]
source "$(dirname "$0")/lib.sh"
e2e_begin "${1:-}"

login=kunde
password=geheim
limit=1000

start_site site "$login" "$password"
program=$(install_copy "$E2E_WORK/app")
"$ZEVUR_SETTINGS_TOOL" "$E2E_WORK/app/Zevur-Ezaz.ini" "127.0.0.1:$SITE_PORT" "$limit" "$login" "$password"

# check_month MB: a check of the page with MB for the current month.
check_month() {
  local before
  before=$(authenticated_fetches "$login")
  MONTH_MB=$1 bash "$E2E_TOOLS/demo/make-page.sh" >"$SITE_DIR/www/logs/traffic.html"
  click_in "$main" 190 320
  wait_for 20 eval '[ "$(authenticated_fetches "$login")" -gt '"$before"' ]' ||
    fail "the page was not fetched"
  wait_for 10 eval '[ -s "$XDG_DATA_HOME/Zezovi-Vozaz/history.sqlite" ]' ||
    fail "no history file after the check"
}

step "start the program: no history file yet"
start_program program "$program"
wait_for 20 find_main_window || fail "the main window did not appear"
main=$(find_main_window)
[ ! -e "$XDG_DATA_HOME/Zezovi-Vozaz" ] || fail "the history was opened at start-up"

step "two checks: 200 MB, then 600 MB this month"
check_month "200,00"
# The history keeps one reading a second, the later one.
second=$(date +%s)
wait_for 3 eval '[ "$(date +%s)" -gt '"$second"' ]'
check_month "600,00"

step "\"Verlauf ...\" opens the history window"
# The button sits at the right end of the chart frame's title line.
click_in "$main" 420 12
wait_for 10 find_window_titled "Verlauf - Zevur-Ezaz" || fail "no history window"
history=$(find_window_titled "Verlauf - Zevur-Ezaz")
settled_position "$history" >/dev/null || fail "the history window does not hold still"

step "the curve read back from the screen climbs from 200 to 600 MB"
# The window is drawn once it is mapped; take the picture when it has its curve.
read_curve() {
  screenshot "$history" "$E2E_WORK/history.png"
  "$ZEVUR_CURVE_TOOL" "$E2E_WORK/history.png" "$limit" >"$E2E_WORK/curve.txt"
}
wait_for 10 read_curve || { cp "$E2E_WORK/history.png" "$E2E_ARTIFACTS/"; fail "no curve in the history window"; }
read -r top bottom < <(sed 's/[a-z]*=//g' "$E2E_WORK/curve.txt")
echo "curve from $bottom MB to $top MB"
within() { [ "$1" -ge $(($2 - 40)) ] && [ "$1" -le $(($2 + 40)) ]; }
within "$top" 600 && within "$bottom" 200 ||
  { cp "$E2E_WORK/history.png" "$E2E_ARTIFACTS/"; fail "the curve runs from $bottom to $top MB, not from 200 to 600"; }

step "\"&Ende\" ends the program"
keys_to "$main" alt+e
program_exit "$program_pid" 20 || fail "the program is still running after \"&Ende\""

e2e_pass
