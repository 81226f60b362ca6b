#!/usr/bin/env bash
# The tray icon on a desktop whose panel starts after the program, as at a
# login where the program is quicker than the panel: with no notification
# area "&OK" minimizes the window instead of hiding it out of reach; once the
# panel is there the icon docks by itself and the minimized window moves
# into the tray, a click on the icon brings the window back, and from then
# on "&OK" hides the window to the tray.
#
#   tools/desktop-testbed.sh --no-tray -- bash tests/e2e/tray.sh [ARTIFACT_DIR]
source "$(dirname "$0")/lib.sh"
e2e_begin "${1:-}"

# "&OK": second button of the "Steuerung" box, in the window's client area.
ok_button=(250 320)

program=$(install_copy "$E2E_WORK/app")

step "start the program on a desktop without a notification area"
start_program program "$program"
wait_for 20 find_main_window || fail "the main window did not appear"
main=$(find_main_window)
! find_tray_icon >/dev/null || fail "a tray icon is mapped although no panel runs"

step "\"&OK\" minimizes the window while no tray exists"
click_in "$main" "${ok_button[@]}"
wait_for 10 is_minimized "$main" ||
  fail "the window is not minimized (map state $(map_state "$main"), $(wm_state "$main"))"

step "a panel started now gets the icon, and the minimized window moves there"
spawn tint2 tint2
wait_for 20 find_tray_icon || fail "the icon did not dock in the panel started later"
wait_for 10 is_withdrawn "$main" ||
  fail "the window did not move into the tray (map state $(map_state "$main"), $(wm_state "$main"))"

step "a click on the icon brings the window back"
click_center "$(find_tray_icon)"
wait_for 10 is_viewable "$main" ||
  fail "the window is not shown after the click (map state $(map_state "$main"), $(wm_state "$main"))"

step "\"&OK\" now hides the window to the tray"
click_in "$main" "${ok_button[@]}"
wait_for 10 is_withdrawn "$main" ||
  fail "the window is not hidden (map state $(map_state "$main"), $(wm_state "$main"))"

step "a click on the icon shows the hidden window"
click_center "$(find_tray_icon)"
wait_for 10 is_viewable "$main" || fail "the window stayed hidden after the click on the icon"

step "\"&Ende\" ends the program"
keys_to "$main" alt+e
program_exit "$program_pid" 20 || fail "the program is still running after \"&Ende\""
[ "$exit_status" -eq 0 ] || fail "the program ended with status $exit_status"

e2e_pass
