#!/usr/bin/env bash
# The scene of docs/screenshot.png, played on the desktop test bed by
# tools/screenshot.sh: the demo page checked, the warning answered, the
# pointer resting on the tray icon so that its tip shows; the screen, just
# large enough for the window and the panel, is captured whole.
#   screenshot-scene.sh OUTPUT ARTIFACT_DIR
source "$(dirname "$0")/../tests/e2e/lib.sh"
output=$1
e2e_begin "$2"

login=demo
start_site site "$login" geheim
program=$(install_copy "$E2E_WORK/app")
"$ZEVUR_SETTINGS_TOOL" "$E2E_WORK/app/Zevur-Ezaz.ini" "127.0.0.1:$SITE_PORT" 1000 "$login" geheim

# The program's windows that are mapped now.
program_windows() {
  xdotool search --onlyvisible --classname zevur-ezaz 2>/dev/null | sort
}

step "start the program"
start_program program LC_ALL=de_DE.UTF-8 LANG=de_DE.UTF-8 "$program"
wait_for 20 find_main_window || fail "the main window did not appear"
main=$(find_main_window)
wait_for 10 find_tray_icon || fail "no tray icon docked"

step "check the demo page and answer the warning"
click_in "$main" 190 320
wait_for 20 find_window_titled Zevurezaz || fail "no warning box after the check"
keys_to "$(find_window_titled Zevurezaz)" Return
wait_for 10 eval '! find_window_titled Zevurezaz' || fail "the warning box stayed open"
[ "$(authenticated_fetches "$login")" -eq 1 ] || fail "the page was not fetched"

step "rest the pointer on the tray icon until its tip shows"
before=$(program_windows)
icon=$(find_tray_icon)
read -r x y < <(settled_position "$icon")
pointer_to $((x + $(window_width "$icon") / 2)) $((y + 4))
wait_for 10 eval '[ "$(program_windows)" != "$before" ]' || fail "the tray icon's tip did not show"

step "capture the screen"
import -window root "$output"
echo "wrote $output"
keys_to "$main" alt+e
program_exit "$program_pid" 20 || fail "the program did not end"
e2e_pass
