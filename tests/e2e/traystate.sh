#!/usr/bin/env bash
# The tray icon shows how the month stands, read back from the screen as a
# person sees it: the program's own icon before the first check, then a mark
# in green for a page well below the limit, amber for one above 90 % (the
# warning comes too) and red for one above the limit. The pages name the
# months up to the current one (tools/demo/make-page.sh takes them from
# `date`), so the program places the current month and projects it.
#
#   tools/desktop-testbed.sh -- bash tests/e2e/traystate.sh [ARTIFACT_DIR]
source "$(dirname "$0")/lib.sh"
e2e_begin "${1:-}"

login=kunde
password=geheim
limit=1000

start_site site "$login" "$password"
program=$(install_copy "$E2E_WORK/app")
"$ZEVUR_SETTINGS_TOOL" "$E2E_WORK/app/Zevur-Ezaz.ini" "127.0.0.1:$SITE_PORT" "$limit" "$login" "$password"

# The colour a person would name at the middle of the icon's state mark (its
# lower right part): green, amber, red, or other for anything else.
tray_colour() {
  local icon x y w h
  icon=$(find_tray_icon) || { echo none; return; }
  read -r x y w h < <(xwininfo -id "$icon" |
    awk '/Absolute upper-left X:/ {x=$4} /Absolute upper-left Y:/ {y=$4}
         /^  Width:/ {w=$2} /^  Height:/ {h=$2} END {print x, y, w, h}')
  import -window root "$E2E_WORK/screen.png"
  convert "$E2E_WORK/screen.png" -crop "3x3+$((x + w * 29 / 40 - 1))+$((y + h * 29 / 40 - 1))" \
    -resize '1x1!' -format '%[fx:int(255*r)] %[fx:int(255*g)] %[fx:int(255*b)]' info: |
    awk '{ r = $1; g = $2; b = $3
           if (g > r + 60 && g > b + 60) print "green"
           else if (r > 200 && g > 120 && g < 200 && b < 80) print "amber"
           else if (r > 180 && g < 80 && b < 80) print "red"
           else print "other" }'
}

tray_shows() {
  [ "$(tray_colour)" = "$1" ]
}

# check_month MB COLOUR [warning]: a check of the page with MB for the
# current month; answers the warning box when one is due.
check_month() {
  local before
  before=$(authenticated_fetches "$login")
  serve_month "$1"
  click_in "$main" 190 320
  wait_for 20 eval '[ "$(authenticated_fetches "$login")" -gt '"$before"' ]' ||
    fail "the page was not fetched"
  if [ "${3:-}" = warning ]; then
    wait_for 20 find_window_titled Zevurezaz || fail "no warning box for $1 MB of $limit"
    keys_to "$(find_window_titled Zevurezaz)" Return
    wait_for 10 eval '! find_window_titled Zevurezaz' || fail "the warning box stayed open"
  fi
  wait_for 10 tray_shows "$2" || fail "the tray shows $(tray_colour) after $1 MB, expected $2"
  ! find_window_titled Zevurezaz >/dev/null || fail "a box is open after $1 MB"
}

step "start the program: its own icon in the tray"
start_program program "$program"
wait_for 20 find_main_window || fail "the main window did not appear"
main=$(find_main_window)
wait_for 10 find_tray_icon || fail "no tray icon docked"
[ "$(tray_colour)" = other ] || fail "the tray shows $(tray_colour) before any check"

step "well below the limit: green"
check_month "10,00" green

step "above 90 % of the limit: amber, with the warning"
check_month "912,40" amber warning

step "above the limit: red, the warning was given once already"
check_month "1.200,00" red

step "\"&Ende\" ends the program"
keys_to "$main" alt+e
program_exit "$program_pid" 20 || fail "the program is still running after \"&Ende\""

e2e_pass
