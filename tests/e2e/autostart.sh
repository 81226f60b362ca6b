#!/usr/bin/env bash
# Autostart from the box to the login: ticking "Auto&start" writes a desktop
# entry that starts this very program with "/AUTOSTART", unticking removes it.
# Then the entry's command is run as the session would run it at login, with
# the settings complete, "Autosto&p" and "Benutze &LAN" ticked: no window
# appears, the page is fetched once, and the program ends by itself. With the
# month above 90 % of the limit, the warning is the one window that appears,
# and the program ends once it is answered.
#
#   tests/e2e/with-default-route.sh tools/desktop-testbed.sh -- bash tests/e2e/autostart.sh [ARTIFACT_DIR]
source "$(dirname "$0")/lib.sh"
e2e_begin "${1:-}"

login=kunde
password='Ge:heim 7!%'
limit=1000
entry=$XDG_CONFIG_HOME/autostart/Zevur-Ezaz.desktop
user_settings=$XDG_CONFIG_HOME/Zezovi-Vozaz/Zevur-Ezaz.conf

# Option boxes of the "Steuerung" box, in the window's client area.
autostart_box=(191 350)
autostop_box=(251 350)
lan_box=(326 350)

# The current month at 50 % of the limit: no warning.
MONTH_MB=500,00 start_site site "$login" "$password"

# A folder with blanks and parentheses: the entry must quote the path.
app="$E2E_WORK/Meine Programme (x86)"
program=$(install_copy "$app")
ini=$app/Zevur-Ezaz.ini
"$ZEVUR_SETTINGS_TOOL" "$ini" "127.0.0.1:$SITE_PORT" "$limit" "$login" "$password"

# The value of KEY in the [Desktop Entry] group of FILE, as stored.
entry_value() {
  awk -v key="$2" '
    /^\[/ { group = $0; next }
    group == "[Desktop Entry]" && index($0, key "=") == 1 { print substr($0, length(key) + 2); exit }
  ' "$1"
}

# The arguments of an Exec value, one per line, read as the desktop entry
# format says: first the escapes of a string value (\s \n \t \r \\), then
# blanks between arguments, double quotes around an argument with reserved
# characters and, inside them, a backslash before " ` $ and \; "%%" is "%".
# Any other field code is refused: the entry must not expect files or URLs.
exec_arguments() {
  local value=$1 text= c i argument= quoted=0 started=0
  for ((i = 0; i < ${#value}; i++)); do
    c=${value:i:1}
    if [ "$c" = '\' ]; then
      i=$((i + 1))
      case ${value:i:1} in
        s) text+=' ' ;; n) text+=$'\n' ;; t) text+=$'\t' ;; r) text+=$'\r' ;; '\') text+='\' ;;
        *) echo "bad escape in Exec" >&2; return 1 ;;
      esac
    else
      text+=$c
    fi
  done
  for ((i = 0; i < ${#text}; i++)); do
    c=${text:i:1}
    if [ "$quoted" = 1 ]; then
      case $c in
        '"') quoted=0 ;;
        '\') i=$((i + 1)); argument+=${text:i:1} ;;
        *) argument+=$c ;;
      esac
    else
      case $c in
        ' ') [ "$started" = 1 ] && printf '%s\n' "$argument"; argument= started=0 ;;
        '"') quoted=1 started=1 ;;
        '%') i=$((i + 1)); [ "${text:i:1}" = % ] || { echo "field code in Exec" >&2; return 1; }
             argument+=% started=1 ;;
        *) argument+=$c started=1 ;;
      esac
    fi
  done
  [ "$quoted" = 0 ] || { echo "unclosed quote in Exec" >&2; return 1; }
  [ "$started" = 1 ] && printf '%s\n' "$argument"
  return 0
}

# The settings the program keeps per user, in the [General] group of its
# settings file.
user_setting() {
  awk -v key="$1" '
    /^\[/ { group = $0; next }
    group == "[General]" && index($0, key "=") == 1 { print substr($0, length(key) + 2); exit }
  ' "$user_settings" 2>/dev/null
}

click_box() {
  click_in "$main" "$@"
}

# watch_login_run PID SECONDS ALLOWED_TITLE: until the program ends, checks
# ten times a second that none of its windows is mapped but one titled
# ALLOWED_TITLE (none when empty), which is answered with Return.
watch_login_run() {
  local pid=$1 deadline=$((SECONDS + $2)) allowed=$3 id title answered=0
  while kill -0 "$pid" 2>/dev/null; do
    [ "$SECONDS" -lt "$deadline" ] || fail "the program did not end by itself within $2 s"
    for id in $(xdotool search --onlyvisible --classname zevur-ezaz 2>/dev/null); do
      [ "$(window_width "$id")" -gt 32 ] || continue
      title=$(xdotool getwindowname "$id" 2>/dev/null) || continue
      if [ -n "$allowed" ] && [ "$title" = "$allowed" ]; then
        if [ "$answered" = 0 ]; then
          keys_to "$id" Return
          answered=1
        fi
      else
        fail "a window \"$title\" appeared during the run at login"
      fi
    done
    sleep 0.1
  done
  if [ -n "$allowed" ] && [ "$answered" = 0 ]; then
    fail "no \"$allowed\" window appeared during the run at login"
  fi
  program_exit "$pid" 1
}

step "start the program with complete settings"
start_program program "$program"
wait_for 20 find_main_window || fail "the main window did not appear"
main=$(find_main_window)
[ ! -e "$entry" ] || fail "an autostart entry exists before the box was ticked"

step "the password moved from the settings file into the secret store"
wait_for 10 eval '! has_password_key "$ini"' || fail "key 3 is still in the settings file"
[ "$(stored_secret "$ini")" = "$password" ] || fail "the secret store does not hold the password"

step "ticking \"Auto&start\" writes the autostart entry"
click_box "${autostart_box[@]}"
wait_for 10 test -f "$entry" || fail "no $entry"
desktop-file-validate "$entry" || fail "the autostart entry is not a valid desktop entry"
[ "$(entry_value "$entry" Type)" = Application ] || fail "Type is not Application"
[ "$(entry_value "$entry" Name)" = Zevur-Ezaz ] || fail "Name is not Zevur-Ezaz"
mapfile -t command < <(exec_arguments "$(entry_value "$entry" Exec)")
echo "   Exec=$(entry_value "$entry" Exec)"
[ "${#command[@]}" -eq 2 ] || fail "Exec has ${#command[@]} arguments: ${command[*]}"
[ "${command[0]}" -ef "$program" ] || fail "Exec starts '${command[0]}', not this program"
[ "${command[1]}" = /AUTOSTART ] || fail "Exec passes '${command[1]}', not /AUTOSTART"

step "unticking \"Auto&start\" removes the entry"
click_box "${autostart_box[@]}"
wait_for 10 eval '[ ! -e "$entry" ]' || fail "the entry is still there"

step "tick \"Auto&start\", \"Autosto&p\" and \"Benutze &LAN\" and end the program"
click_box "${autostart_box[@]}"
wait_for 10 test -f "$entry" || fail "no entry after ticking the box again"
click_box "${autostop_box[@]}"
click_box "${lan_box[@]}"
wait_for 10 eval '[ "$(user_setting AutoUnload)" = 1 ] && [ "$(user_setting LAN)" = 1 ]' ||
  fail "AutoUnload=$(user_setting AutoUnload) LAN=$(user_setting LAN) in $user_settings"
keys_to "$main" alt+e
program_exit "$program_pid" 20 || fail "the program is still running after \"&Ende\""
[ "$exit_status" -eq 0 ] || fail "the program ended with status $exit_status"
[ "$(authenticated_fetches "$login")" -eq 0 ] || fail "the page was fetched before the login run"

step "at login: no window, one fetch, the program ends by itself"
mapfile -t command < <(exec_arguments "$(entry_value "$entry" Exec)")
# Every window mapped on the screen during the run, however briefly, is
# reported to a watcher of the root window.
# It is ready once it reports a property set on the root window.
spawn xev-login-run stdbuf -oL xev -root -event substructure -event property
wait_for 10 eval 'xprop -root -f ZEVUR_E2E_MARK 8s -set ZEVUR_E2E_MARK ready;
                  grep -q "^PropertyNotify" "$E2E_WORK/xev-login-run.log"' ||
  fail "the map watcher did not start"
start_program login-run "${command[@]}"
watch_login_run "$program_pid" 60 ""
maps=$(grep -c '^MapNotify' "$E2E_WORK/xev-login-run.log" || true)
[ "$maps" -eq 0 ] || fail "$maps windows were mapped during the run at login"
[ "$exit_status" -eq 0 ] || fail "the program ended with status $exit_status"
[ "$(authenticated_fetches "$login")" -eq 1 ] ||
  fail "$(authenticated_fetches "$login") fetches of the page as $login, expected 1"
[ "$(requests_as "$login")" -eq 1 ] || fail "requests as $login that did not get the page"

step "at login above 90 %: the warning is the one window, then the program ends"
MONTH_MB=950,00 bash "$E2E_TOOLS/demo/make-page.sh" >"$SITE_DIR/www/logs/traffic.html"
start_program login-run-warning "${command[@]}"
watch_login_run "$program_pid" 60 Zevurezaz
[ "$exit_status" -eq 0 ] || fail "the program ended with status $exit_status"
[ "$(authenticated_fetches "$login")" -eq 2 ] ||
  fail "$(authenticated_fetches "$login") fetches of the page as $login, expected 2"

e2e_pass
