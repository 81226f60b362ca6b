#!/usr/bin/env bash
# The scene of docs/screenshot.png, played on the desktop test bed by
# tools/screenshot.sh: the demo page checked, the warning answered.
#   screenshot-scene.sh OUTPUT ARTIFACT_DIR
source "$(dirname "$0")/../tests/e2e/lib.sh"
output=$1
e2e_begin "$2"

login=demo
start_site site "$login" geheim
program=$(install_copy "$E2E_WORK/app")
"$ZEVUR_SETTINGS_TOOL" "$E2E_WORK/app/Zevur-Ezaz.ini" "127.0.0.1:$SITE_PORT" 1000 "$login" geheim

step "start the program"
start_program program "$program"
wait_for 20 find_main_window || fail "the main window did not appear"
main=$(find_main_window)

step "check the demo page and answer the warning"
click_in "$main" 190 320
wait_for 20 find_window_titled Zevurezaz || fail "no warning box after the check"
keys_to "$(find_window_titled Zevurezaz)" Return
wait_for 10 eval '! find_window_titled Zevurezaz' || fail "the warning box stayed open"
[ "$(authenticated_fetches "$login")" -eq 1 ] || fail "the page was not fetched"

step "capture the window with its frame"
# The pointer away from the window, so that no button is drawn hovered.
pointer_to 5 5
sleep 0.5
screenshot "$(frame_of "$main")" "$output"
echo "wrote $output"
keys_to "$main" alt+e
program_exit "$program_pid" 20 || fail "the program did not end"
e2e_pass
