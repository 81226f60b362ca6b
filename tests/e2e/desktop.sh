#!/usr/bin/env bash
# The program used the way a person uses it, on the test bed's desktop:
# the four fields typed in and kept (the password in the secret store), a
# check that fetches the page once with the right user, the chart replacing
# the placeholder, the warning answered, the close box hiding the window to
# the tray and a click on the tray icon bringing it back, "&Ende" ending the
# program. Then the settings come back after a real restart, and the same
# round trip without any secret store keeps the password scrambled in the
# settings file.
#
#   tools/desktop-testbed.sh -- bash tests/e2e/desktop.sh [ARTIFACT_DIR]
source "$(dirname "$0")/lib.sh"
e2e_begin "${1:-}"

login=kunde
password='Ge:heim 7!%'
limit=1000

# The chart area inside the client area: the sunken Layer frame of the
# "Monatlicher Traffic in MB" box, without its border.
chart_crop=441x161+16+28

start_site site "$login" "$password"
domain=127.0.0.1:$SITE_PORT

# type_fields WINDOW: the four fields in their tab order, each left with Tab
# so that the program takes it over, as a person fills the form.
type_fields() {
  local window=$1
  type_to "$window" "$domain"
  keys_to "$window" Tab
  type_to "$window" "$limit"
  keys_to "$window" Tab
  type_to "$window" "$login"
  keys_to "$window" Tab
  type_to "$window" "$password"
  keys_to "$window" Tab
}

# check_fetches_once WINDOW EXPECTED_TOTAL HOW: starts a check (a click on
# "&Prüfen" or the keyboard), answers the warning, and counts the fetch.
# "Autosto&p" shares the access key: Alt+P only moves the focus between the
# two (the first press from a field lands on "&Prüfen"), and Space presses it.
check_fetches_once() {
  local window=$1 expected=$2 how=$3 box
  if [ "$how" = click ]; then
    # "&Prüfen": first button of the "Steuerung" box.
    click_in "$window" 190 320
  else
    keys_to "$window" alt+p space
  fi
  wait_for 20 find_window_titled Zevurezaz || fail "no warning box after the check"
  box=$(find_window_titled Zevurezaz)
  keys_to "$box" Return
  wait_for 10 eval "! find_window_titled Zevurezaz" || fail "the warning box stayed open after Return"
  wait_for 10 eval '[ "$(authenticated_fetches "$login")" -ge '"$expected"' ]' ||
    fail "no authenticated fetch of the page by $login in the access log"
  [ "$(authenticated_fetches "$login")" -eq "$expected" ] ||
    fail "$(authenticated_fetches "$login") fetches as $login, expected $expected"
  [ "$(requests_as "$login")" -eq "$expected" ] ||
    fail "requests as $login that were not answered with the page: $(requests_as "$login") in all"
}

end_with_alt_e() {
  keys_to "$1" alt+e
  program_exit "$program_pid" 20 || fail "the program is still running after \"&Ende\""
  [ "$exit_status" -eq 0 ] || fail "the program ended with status $exit_status after \"&Ende\""
}

start_and_find_window() {
  start_program "$1" "${@:2}"
  wait_for 20 find_main_window || fail "the main window did not appear"
  main=$(find_main_window)
}

# ---------------------------------------------------------------- with keyring
app=$E2E_WORK/app
program=$(install_copy "$app")
ini=$app/Zevur-Ezaz.ini

step "start the program"
start_and_find_window program "$program"
screenshot "$main" "$E2E_WORK/before.png"

step "type the four fields"
type_fields "$main"
wait_for 10 test -f "$ini" || fail "no settings file beside the program"
wait_for 10 eval '[ -n "$(stored_secret "$ini")" ]' || fail "no password in the secret store"

step "the settings file holds domain, limit and login, not the password"
[ "$(field_of "$ini" 0)" = "$domain" ] || fail "domain in the file: '$(field_of "$ini" 0)'"
[ "$(field_of "$ini" 1)" = "$limit" ] || fail "limit in the file: '$(field_of "$ini" 1)'"
[ "$(field_of "$ini" 2)" = "$login" ] || fail "login in the file: '$(field_of "$ini" 2)'"
! has_password_key "$ini" || fail "the settings file holds key 3 although a secret store answers"
grep -qF "$login" "$ini" && fail "the login stands in the clear in the settings file"

step "the secret store holds the password"
[ "$(stored_secret "$ini")" = "$password" ] || fail "the secret store holds another password"

step "a click on \"&Prüfen\" fetches the page once with the right user"
check_fetches_once "$main" 1 click

step "the chart replaces the placeholder"
screenshot "$main" "$E2E_WORK/after.png"
differing=$(compare -metric AE -crop "$chart_crop" "$E2E_WORK/before.png" "$E2E_WORK/after.png" null: 2>&1 || true)
[ "${differing%% *}" -gt 2000 ] 2>/dev/null ||
  fail "the chart area hardly changed: $differing pixels differ"
echo "   $differing pixels of the chart area differ"

step "the close box hides the window"
wmctrl -i -c "$main"
if ! wait_for 10 is_withdrawn "$main"; then
  kill -0 "$program_pid" 2>/dev/null || fail "the close request ended the program"
  fail "the window is not hidden after the close request (map state $(map_state "$main"), $(wm_state "$main"))"
fi
sleep 1
kill -0 "$program_pid" 2>/dev/null || fail "the close request ended the program"
is_withdrawn "$main" || fail "the window came back by itself"

step "a click on the tray icon brings the window back"
wait_for 10 find_tray_icon || fail "no tray icon docked"
click_center "$(find_tray_icon)"
wait_for 10 is_viewable "$main" || fail "the window stayed hidden after the click on the tray icon"

step "\"&Ende\" ends the program"
end_with_alt_e "$main"

step "after a restart the stored settings check the page (Alt+P, Space)"
start_and_find_window restarted "$program"
check_fetches_once "$main" 2 keys
end_with_alt_e "$main"

# ------------------------------------------------------------ no secret store
nobus=(DBUS_SESSION_BUS_ADDRESS=unix:path=$TESTBED_DIR/no-bus)
app=$E2E_WORK/app-nobus
program=$(install_copy "$app")
ini=$app/Zevur-Ezaz.ini
: >"$SITE_DIR/access.log"

step "without a session bus: type the four fields"
start_and_find_window program-nobus "${nobus[@]}" "$program"
type_fields "$main"
wait_for 10 has_password_key "$ini" || fail "no key 3 in the settings file without a secret store"

step "the password is kept scrambled in the settings file"
[ "$(field_of "$ini" 3)" = "$password" ] || fail "key 3 does not unscramble to the password"
grep -qF "$password" "$ini" && fail "the password stands in the clear in the settings file"
[ "$(field_of "$ini" 0)" = "$domain" ] || fail "domain in the file: '$(field_of "$ini" 0)'"
end_with_alt_e "$main"

step "without a session bus, after a restart the stored settings check the page"
start_and_find_window restarted-nobus "${nobus[@]}" "$program"
check_fetches_once "$main" 1 click
end_with_alt_e "$main"

e2e_pass
