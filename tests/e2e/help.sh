#!/usr/bin/env bash
# Help, banner and About dialog of the real program on the desktop: "&Hilfe"
# hands the help file beside the program to the desktop's opener, a click on
# the banner hands it the maker's home page, "&Info" opens the About dialog
# (once, however often it is pressed), and the dialog outlives "&Ende": the
# program ends only when the dialog is closed too.
#
#   tools/desktop-testbed.sh -- bash tests/e2e/help.sh [ARTIFACT_DIR]
source "$(dirname "$0")/lib.sh"
e2e_begin "${1:-}"

# The banner in the "Steuerung" box, in the window's client area.
banner=(84 336)
about_title="Info über Zevur-Ezaz"

program=$(install_copy "$E2E_WORK/app")
cp "$(dirname "$ZEVUR_BINARY")/hilfe.htm" "$E2E_WORK/app/"

# The desktop's opener, as Qt calls it on a desktop without a session of
# its own: it only writes down what it was given.
opened=$E2E_WORK/opened.txt
mkdir -p "$E2E_WORK/bin"
cat >"$E2E_WORK/bin/xdg-open" <<SCRIPT
#!/bin/sh
printf '%s\n' "\$*" >>"$opened"
SCRIPT
chmod +x "$E2E_WORK/bin/xdg-open"
: >"$opened"

opened_lines() {
  wc -l <"$opened"
}

step "start the program"
start_program program PATH="$E2E_WORK/bin:$PATH" "$program"
wait_for 20 find_main_window || fail "the main window did not appear"
main=$(find_main_window)

step "\"&Hilfe\" hands the help file beside the program to the opener"
keys_to "$main" alt+h
wait_for 10 eval '[ "$(opened_lines)" -ge 1 ]' || fail "nothing was handed to the opener"
help_target=$(sed -n 1p "$opened")
case "$help_target" in
  "file://$E2E_WORK/app/hilfe.htm" | "$E2E_WORK/app/hilfe.htm") ;;
  *) fail "the opener got \"$help_target\", not the help file beside the program" ;;
esac

step "a click on the banner hands the maker's home page to the opener"
click_in "$main" "${banner[@]}"
wait_for 10 eval '[ "$(opened_lines)" -ge 2 ]' || fail "the banner click opened nothing"
home_target=$(sed -n 2p "$opened")
case "$home_target" in
  http://*.example*) ;;
  *) fail "the banner opened \"$home_target\", not the maker's home page" ;;
esac

step "\"&Info\" opens the About dialog, a second time no second one"
keys_to "$main" alt+i
wait_for 10 find_window_titled "$about_title" || fail "no About dialog after \"&Info\""
keys_to "$main" alt+i
sleep 1
count=$(xdotool search --onlyvisible --name "^$about_title\$" | wc -l)
[ "$count" -eq 1 ] || fail "$count About dialogs are open"

step "the About dialog outlives \"&Ende\""
keys_to "$main" alt+e
wait_for 10 eval "! find_main_window" || fail "the main window is still there after \"&Ende\""
sleep 1
kill -0 "$program_pid" 2>/dev/null || fail "the program ended although the About dialog was open"
find_window_titled "$about_title" >/dev/null || fail "the About dialog went with the main window"

step "closing the About dialog ends the program"
keys_to "$(find_window_titled "$about_title")" alt+s
program_exit "$program_pid" 20 || fail "the program is still running after the About dialog closed"
[ "$exit_status" -eq 0 ] || fail "the program ended with status $exit_status"

e2e_pass
