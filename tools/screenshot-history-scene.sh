#!/usr/bin/env bash
# The scene of docs/history.png, played on the desktop test bed by
# tools/screenshot-history.sh: a history as a year of checks of the demo
# page leaves it, one more check of the page, and the history window opened
# from the main window; the history window is captured with its frame.
#   screenshot-history-scene.sh OUTPUT ARTIFACT_DIR
source "$(dirname "$0")/../tests/e2e/lib.sh"
output=$1
e2e_begin "$2"

login=demo
start_site site "$login" geheim
program=$(install_copy "$E2E_WORK/app")
"$ZEVUR_SETTINGS_TOOL" "$E2E_WORK/app/Zevur-Ezaz.ini" "127.0.0.1:$SITE_PORT" 1000 "$login" geheim
"$ZEVUR_HISTORY_TOOL" "$XDG_DATA_HOME/Zezovi-Vozaz/history.sqlite" "$E2E_WORK/app/Zevur-Ezaz.ini" \
  "127.0.0.1:$SITE_PORT" 870

step "start the program, check the demo page and answer the warning"
start_program program LC_ALL=de_DE.UTF-8 LANG=de_DE.UTF-8 "$program"
wait_for 20 find_main_window || fail "the main window did not appear"
main=$(find_main_window)
click_in "$main" 190 320
wait_for 20 find_window_titled Zevurezaz || fail "no warning box after the check"
keys_to "$(find_window_titled Zevurezaz)" Return
wait_for 10 eval '! find_window_titled Zevurezaz' || fail "the warning box stayed open"

step "open the history window"
click_in "$main" 420 12
wait_for 10 find_window_titled "Verlauf - Zevur-Ezaz" || fail "no history window"
history=$(find_window_titled "Verlauf - Zevur-Ezaz")
settled_position "$history" >/dev/null || fail "the history window does not hold still"
# Above the main window, which it was opened from.
xdotool windowactivate --sync "$history"
sleep 0.5

step "capture the history window"
import -window "$(frame_of "$history")" "$output"
echo "wrote $output"
keys_to "$main" alt+e
program_exit "$program_pid" 20 || fail "the program did not end"
e2e_pass
