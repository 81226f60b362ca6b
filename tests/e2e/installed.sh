#!/usr/bin/env bash
# The installed program, started from its place in the system (not a
# portable copy), the way a person uses it the first time: the four fields
# typed in, "&Prüfen" fetches the demo page once, the chart replaces the
# placeholder, the warning is answered, "&Ende" ends it. The settings land in
# the per-user folder and the password in the secret store.
# tools/package-test.sh runs it in a clean root with the package installed:
#
#   ZEVUR_BINARY=/usr/bin/zevur-ezaz tools/desktop-testbed.sh -- \
#     bash tests/e2e/installed.sh [ARTIFACT_DIR]
source "$(dirname "$0")/lib.sh"
e2e_begin "${1:-}"

login=demo
password='geheim'
limit=1000
ini=$XDG_CONFIG_HOME/Zezovi-Vozaz/Zevur-Ezaz.ini
# The chart area inside the client area (as in desktop.sh).
chart_crop=441x161+16+28

start_site site "$login" "$password"

step "start $ZEVUR_BINARY"
start_program program "$ZEVUR_BINARY"
wait_for 20 find_main_window || fail "the main window did not appear"
main=$(find_main_window)
screenshot "$main" "$E2E_WORK/before.png"

step "type the four fields"
for field in "127.0.0.1:$SITE_PORT" "$limit" "$login" "$password"; do
  type_to "$main" "$field"
  keys_to "$main" Tab
done
wait_for 10 test -f "$ini" || fail "no settings file in the per-user folder"
wait_for 10 eval '[ -n "$(stored_secret "$ini")" ]' || fail "no password in the secret store"

step "a click on \"&Prüfen\" fetches the page once and warns"
click_in "$main" 190 320
wait_for 20 find_window_titled Zevurezaz || fail "no warning box after the check"
keys_to "$(find_window_titled Zevurezaz)" Return
wait_for 10 eval '[ "$(authenticated_fetches "$login")" -ge 1 ]' ||
  fail "no authenticated fetch of the page in the access log"
[ "$(requests_as "$login")" -eq 1 ] || fail "$(requests_as "$login") requests as $login, expected 1"

step "the chart replaces the placeholder"
screenshot "$main" "$E2E_WORK/after.png"
differing=$(compare -metric AE -crop "$chart_crop" "$E2E_WORK/before.png" "$E2E_WORK/after.png" null: 2>&1 || true)
[ "${differing%% *}" -gt 2000 ] 2>/dev/null || fail "the chart area hardly changed: $differing pixels differ"
cp "$E2E_WORK/after.png" "$E2E_ARTIFACTS/after-check.png"

step "\"&Ende\" ends the program"
keys_to "$main" alt+e
program_exit "$program_pid" 20 || fail "the program is still running after \"&Ende\""
[ "$exit_status" -eq 0 ] || fail "the program ended with status $exit_status"

e2e_pass
