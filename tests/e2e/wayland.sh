#!/usr/bin/env bash
# The tray icon on a Wayland desktop, whose notification area is a
# StatusNotifier host (here waybar's tray on sway), as people meet it:
#   - the panel first: the program's item is registered with the panel's
#     watcher, under the program's process, with its name, icon and tip and
#     without a menu; the window carries the desktop entry's application id;
#   - the panel ten seconds after the program: the item is registered then;
#   - the close box hides the window into the tray, and the panel's click
#     (Activate) brings it back;
#   - the panel ended and started again: the item is registered again;
#   - after a check of a page above 90 % the panel shows the amber mark;
#   - the run at logon with "/AUTOSTART", "Autosto&p" and "Benutze &LAN",
#     the panel ten seconds late: the window stays in sight until the panel
#     is there, then moves into the tray; the check runs once, and the
#     program ends.
# Each time the item must be registered within a second of the panel's
# watcher appearing on the bus.
#
#   tests/e2e/with-default-route.sh tools/desktop-testbed.sh --wayland --no-tray --no-keyring -- \
#     bash tests/e2e/wayland.sh [ARTIFACT_DIR]
source "$(dirname "$0")/lib.sh"
e2e_begin "${1:-}"

login=kunde
password=geheim
# How soon after the panel the program's item must be registered.
register_ms=1000
user_settings=$XDG_CONFIG_HOME/Zezovi-Vozaz/Zevur-Ezaz.conf

MONTH_MB=500,00 start_site site "$login" "$password"
program=$(install_copy "$E2E_WORK/app")
ini=$E2E_WORK/app/Zevur-Ezaz.ini
"$ZEVUR_SETTINGS_TOOL" "$ini" "127.0.0.1:$SITE_PORT" 1000 "$login" "$password"
mkdir -p "$(dirname "$user_settings")"
printf '[General]\nAutoUnload=0\nLAN=1\n' >"$user_settings"

# end_program: a termination request, as at logout; the program ends
# cleanly.
end_program() {
  kill "$program_pid"
  program_exit "$program_pid" 20 || fail "the program did not end on a termination request"
  [ "$exit_status" -eq 0 ] || fail "the program ended with status $exit_status"
}

step "the panel first: the item is registered, named, and matched to the program"
start_panel || fail "the panel's tray did not start"
start_program first "$program"
item_registered_within 10000 "$program_pid" || fail "no item of the program with the panel's watcher"
item=$(item_of "$program_pid")
[ "$(item_property "$item" Id)" = 's "Zevur-Ezaz"' ] || fail "the item's Id is $(item_property "$item" Id)"
[ "$(item_property "$item" Title)" = 's "Zevur-Ezaz"' ] || fail "the item's Title is $(item_property "$item" Title)"
item_property "$item" IconPixmap | grep -Eq '^a\(iiay\) [1-9]' || fail "the item has no icon"
item_property "$item" ToolTip | grep -q 'Zevur-Ezaz: Klicken f' || fail "the item's tip is $(item_property "$item" ToolTip)"
[ "$(item_property "$item" Menu)" != 'o "/MenuBar"' ] || fail "the item offers a menu"
wait_for 10 sway_shows "$program_pid" || fail "the window is not shown"
[ "$(sway_windows "$program_pid" | cut -f1)" = "$ZEVUR_APP_ID" ] ||
  fail "the window's application id is $(sway_windows "$program_pid" | cut -f1)"
bar_shows other || fail "the panel shows a $(bar_colour) mark before any check"
end_program

step "the panel ten seconds after the program: the item is registered then"
stop_panel || fail "the panel did not end"
start_program late-panel "$program"
wait_for 10 sway_shows "$program_pid" || fail "the window is not shown"
sleep 10
start_panel || fail "the panel's tray did not start"
item_registered_within "$register_ms" "$program_pid" "$panel_since_ms" ||
  fail "the item was not registered within $register_ms ms of the panel"
echo "registered $registered_after_ms ms after the panel's watcher"

step "the close box hides the window into the tray; a click on the item brings it back"
swaymsg "[pid=$program_pid] kill" >/dev/null
wait_for 10 eval '! sway_shows "$program_pid"' || fail "the window is still shown"
kill -0 "$program_pid" || fail "the close box ended the program"
item_call "$(item_of "$program_pid")" Activate ii 0 0 || fail "the item did not take the click"
wait_for 10 sway_shows "$program_pid" || fail "the window did not come back on the click"

step "the panel ended and started again: the item is registered again"
stop_panel || fail "the panel did not end"
start_panel || fail "the panel's tray did not start again"
item_registered_within "$register_ms" "$program_pid" "$panel_since_ms" ||
  fail "the item was not registered again within $register_ms ms of the panel"
echo "registered $registered_after_ms ms after the panel's watcher"
end_program

step "a check of a page above 90 %: the panel shows the amber mark"
serve_month 950,00
fetches=$(authenticated_fetches "$login")
start_program amber "$program" /AUTOSTART
wait_for 30 sway_shows_titled "$program_pid" Zevurezaz || fail "no warning after the check"
[ "$(authenticated_fetches "$login")" -eq $((fetches + 1)) ] || fail "not exactly one fetch"
wait_for 10 bar_shows amber || fail "the panel shows $(bar_colour) after 950 MB of 1000, expected amber"
# The warning box answered through its close box.
swaymsg '[title="^Zevurezaz$"] kill' >/dev/null
wait_for 10 eval '! sway_shows "$program_pid"' || fail "a window of the program is still shown"
bar_shows amber || fail "the mark changed to $(bar_colour) once the warning was answered"
end_program

step "at logon the panel comes ten seconds after the program: the program moves there, checks once and ends"
stop_panel || fail "the panel did not end"
serve_month 500,00
printf '[General]\nAutoUnload=1\nLAN=1\n' >"$user_settings"
start_keyring || fail "the keyring did not start"
start_program keyring "$program"
wait_for 10 eval '! has_password_key "$ini"' || fail "the password did not move into the keyring"
end_program
stop_keyring || fail "the keyring did not end"
fetches=$(authenticated_fetches "$login")
# As a desktop's bus does at logon, the bus starts the keyring when the
# program first asks for it, here late enough to answer after the panel.
keyring_on_first_call 20
start_program logon "$program" /AUTOSTART
# sway cannot minimize: the window stays in sight while no tray is there.
wait_for 10 sway_shows "$program_pid" || fail "neither a window nor an icon while no panel runs"
sleep 10
sway_shows "$program_pid" || fail "the window went away while no panel ran"
start_panel || fail "the panel's tray did not start"
item_registered_within "$register_ms" "$program_pid" "$panel_since_ms" ||
  fail "the item was not registered within $register_ms ms of the panel"
wait_for 10 eval '! sway_shows "$program_pid"' || fail "the window did not move into the tray"
[ "$(authenticated_fetches "$login")" -eq "$fetches" ] || fail "a check ran before the keyring answered"
program_exit "$program_pid" 30 || fail "the program did not end after its check"
[ "$exit_status" -eq 0 ] || fail "the program ended with status $exit_status"
[ "$(authenticated_fetches "$login")" -eq $((fetches + 1)) ] ||
  fail "$(( $(authenticated_fetches "$login") - fetches )) fetches of the page, expected 1"
stop_keyring || fail "the keyring did not end"

e2e_pass
