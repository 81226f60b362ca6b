#!/usr/bin/env bash
# The run at logon as a user meets it, with "Autosto&p" and "Benutze &LAN"
# ticked and the program started with "/AUTOSTART":
#   - the bus starts the keyring's daemon twelve seconds after the program
#     asks for it: the check waits for it, then runs once, and the program
#     ends by itself;
#   - a run without any keyring, with the focus passing through the empty
#     password field, leaves the stored password alone;
#   - without any keyring the password in the settings file serves at once,
#     and with nothing filled in the window shows instead of waiting;
#   - a warning nobody answers keeps the program running, with no further
#     check, for longer than two status countdowns; answered, it ends;
#   - a login the server keeps refusing gives one box at a time, and a new
#     check after each answer.
#
#   tests/e2e/with-default-route.sh tools/desktop-testbed.sh --no-keyring -- bash tests/e2e/logon.sh [ARTIFACT_DIR]
source "$(dirname "$0")/lib.sh"
e2e_begin "${1:-}"

login=kunde
password='Ge:heim 7!%'
user_settings=$XDG_CONFIG_HOME/Zezovi-Vozaz/Zevur-Ezaz.conf

MONTH_MB=500,00 start_site site "$login" "$password"
program=$(install_copy "$E2E_WORK/app")
ini=$E2E_WORK/app/Zevur-Ezaz.ini
"$ZEVUR_SETTINGS_TOOL" "$ini" "127.0.0.1:$SITE_PORT" 1000 "$login" "$password"
mkdir -p "$(dirname "$user_settings")"
printf '[General]\nAutoUnload=1\nLAN=1\n' >"$user_settings"

# The program's visible windows wider than a tray icon, one id a line.
visible_windows() {
  local id
  for id in $(xdotool search --onlyvisible --classname zevur-ezaz 2>/dev/null); do
    [ "$(window_width "$id")" -gt 32 ] && echo "$id"
  done
  return 0
}

boxes_open() {
  local id count=0
  for id in $(visible_windows); do
    [ "$(xdotool getwindowname "$id" 2>/dev/null)" = Zevurezaz ] && count=$((count + 1))
  done
  echo "$count"
}

# hold_box SECONDS: with a box open, watches for that long that it stays the
# only window of the program and that no request reaches the site.
hold_box() {
  local deadline=$((SECONDS + $1)) requests
  requests=$(requests_as "$login")
  while [ "$SECONDS" -lt "$deadline" ]; do
    kill -0 "$program_pid" 2>/dev/null || fail "the program ended while its box was open"
    [ "$(boxes_open)" -eq 1 ] || fail "$(boxes_open) boxes open at once"
    [ "$(visible_windows | wc -l)" -eq 1 ] || fail "another window of the program appeared"
    sleep 0.5
  done
  [ "$(requests_as "$login")" -eq "$requests" ] ||
    fail "$(( $(requests_as "$login") - requests )) requests while the box was open"
}

answer_box() {
  local box
  box=$(find_window_titled Zevurezaz)
  keys_to "$box" Return
  wait_for 10 eval '[ "$(boxes_open)" -eq 0 ]' || fail "the box did not close on Return"
}

step "the password moves from the settings file into the keyring"
start_keyring || fail "the keyring did not start"
start_program setup "$program"
wait_for 20 find_main_window || fail "the main window did not appear"
wait_for 10 eval '! has_password_key "$ini"' || fail "key 3 is still in the settings file"
[ "$(stored_secret "$ini")" = "$password" ] || fail "the keyring does not hold the password"
keys_to "$(find_main_window)" alt+e
program_exit "$program_pid" 20 || fail "the program did not end on \"&Ende\""
stop_keyring || fail "the keyring did not end"

step "at logon the bus starts the keyring twelve seconds late: the check waits, then runs"
keyring_on_first_call 12
start_program late-keyring "$program" /AUTOSTART
sleep 10
kill -0 "$program_pid" 2>/dev/null || fail "the program ended while the keyring was away"
[ "$(requests_as "$login")" -eq 0 ] || fail "a check ran before the keyring answered"
[ -z "$(visible_windows)" ] || fail "a window appeared while waiting for the keyring"
program_exit "$program_pid" 30 || fail "the program did not end after the keyring answered"
[ "$exit_status" -eq 0 ] || fail "the program ended with status $exit_status"
[ "$(authenticated_fetches "$login")" -eq 1 ] ||
  fail "$(authenticated_fetches "$login") fetches of the page, expected 1"
stop_keyring || fail "the keyring did not end"

step "no keyring at all: the empty password field passed through leaves the stored password"
start_program no-keyring "$program"
wait_for 20 find_main_window || fail "the main window did not appear"
main=$(find_main_window)
# From the domain field through limit, login and the empty password field on.
for _ in 1 2 3 4 5; do keys_to "$main" Tab; done
sleep 1
keys_to "$main" alt+e
program_exit "$program_pid" 20 || fail "the program did not end on \"&Ende\""
! has_password_key "$ini" || fail "an empty password went into the settings file"
start_keyring || fail "the keyring did not start"
[ "$(stored_secret "$ini")" = "$password" ] || fail "the stored password is gone"
stop_keyring || fail "the keyring did not end"

step "no keyring at all, the password in the settings file: at logon it serves at once"
fresh=$(install_copy "$E2E_WORK/fresh")
"$ZEVUR_SETTINGS_TOOL" "$E2E_WORK/fresh/Zevur-Ezaz.ini" "127.0.0.1:$SITE_PORT" 1000 "$login" "$password"
fetches=$(authenticated_fetches "$login")
start_program no-keyring-logon "$fresh" /AUTOSTART
program_exit "$program_pid" 30 || fail "the program did not check and end without a keyring"
[ "$exit_status" -eq 0 ] || fail "the program ended with status $exit_status"
[ "$(authenticated_fetches "$login")" -eq $((fetches + 1)) ] || fail "not exactly one fetch"
has_password_key "$E2E_WORK/fresh/Zevur-Ezaz.ini" || fail "the password left the settings file"

step "no keyring, no domain and no login: at logon the window shows instead of waiting"
empty=$(install_copy "$E2E_WORK/empty")
start_program no-settings-logon "$empty" /AUTOSTART
wait_for 20 find_main_window || fail "the window stayed hidden for good"
keys_to "$(find_main_window)" alt+e
program_exit "$program_pid" 20 || fail "the program did not end on \"&Ende\""
start_keyring || fail "the keyring did not start"

step "a warning nobody answers keeps the program running, then Autostop ends it"
MONTH_MB=950,00 bash "$E2E_TOOLS/demo/make-page.sh" >"$SITE_DIR/www/logs/traffic.html"
fetches=$(authenticated_fetches "$login")
start_program warning "$program" /AUTOSTART
wait_for 30 eval '[ "$(boxes_open)" -eq 1 ]' || fail "no warning appeared"
hold_box 40
[ "$(authenticated_fetches "$login")" -eq $((fetches + 1)) ] || fail "not exactly one fetch"
answer_box
program_exit "$program_pid" 20 || fail "the program did not end after the warning was answered"
[ "$exit_status" -eq 0 ] || fail "the program ended with status $exit_status"

step "a login the server keeps refusing: one box at a time, a new check after each answer"
htpasswd -b "$SITE_DIR/htpasswd" "$login" "ein anderes" 2>/dev/null
start_program refused "$program" /AUTOSTART
for round in 1 2 3; do
  wait_for 40 eval '[ "$(boxes_open)" -eq 1 ]' || fail "no failure box in round $round"
  requests=$(requests_as "$login")
  [ "$requests" -ge "$round" ] || fail "only $requests refused requests in round $round"
  hold_box 20
  answer_box
done
kill "$program_pid"
program_exit "$program_pid" 20 || fail "the program did not end on a termination request"

e2e_pass
