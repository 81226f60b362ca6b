#!/usr/bin/env bash
# The proxy input box and the retry question of the real program on a
# 1024x768 screen, under an English system language: each box lies wholly on
# the screen, and the question answers to the German access key of "&Ja".
# Screenshots of both boxes stay in the artifact folder for a look.
#
#   tools/desktop-testbed.sh -- bash tests/e2e/dialogs.sh [ARTIFACT_DIR]
source "$(dirname "$0")/lib.sh"
e2e_begin "${1:-}"

proxy_title="Zevur-Ezaz: Proxy-Einstellungen"

# on_screen WINDOW: the window with its frame inside the root window.
on_screen() {
  local frame x y w h screen_w screen_h
  frame=$(frame_of "$1")
  read -r x y w h < <(xwininfo -id "$frame" |
    awk '/Absolute upper-left X:/ {x=$4} /Absolute upper-left Y:/ {y=$4}
         /^  Width:/ {w=$2} /^  Height:/ {h=$2} END {print x, y, w, h}')
  read -r screen_w screen_h < <(xwininfo -root | awk '/^  Width:/ {w=$2} /^  Height:/ {h=$2} END {print w, h}')
  echo "frame ${w}x${h} at $x,$y on ${screen_w}x${screen_h}"
  [ "$x" -ge 0 ] && [ "$y" -ge 0 ] && [ $((x + w)) -le "$screen_w" ] && [ $((y + h)) -le "$screen_h" ]
}

program=$(install_copy "$E2E_WORK/app")

step "start the program under an English system language"
start_program program LANG=en_US.UTF-8 LANGUAGE=en LC_ALL= "$program"
wait_for 20 find_main_window || fail "the main window did not appear"
main=$(find_main_window)

step "ticking \"Benutze &LAN\", then \"Benutze Prox&y\" opens the proxy input box"
keys_to "$main" alt+l
keys_to "$main" alt+y
wait_for 10 find_window_titled "$proxy_title" || fail "no proxy input box"
box=$(find_window_titled "$proxy_title")
settled_position "$box" >/dev/null || fail "the input box does not hold still"

step "the proxy input box lies wholly on the screen"
on_screen "$box" || fail "the proxy input box reaches beyond the screen"
import -window root "$E2E_ARTIFACTS/proxy-input-box.png"

step "an entry without a port asks again, in German, on the screen"
keys_to "$box" ctrl+a
type_to "$box" "kein-port"
keys_to "$box" Return
wait_for 10 find_window_titled Zevurezaz || fail "no retry question"
question=$(find_window_titled Zevurezaz)
settled_position "$question" >/dev/null || fail "the retry question does not hold still"
on_screen "$question" || fail "the retry question reaches beyond the screen"
import -window root "$E2E_ARTIFACTS/retry-question.png"

step "Alt+J (\"&Ja\") opens the input box again, Escape closes it"
keys_to "$question" alt+j
wait_for 10 eval "! find_window_titled Zevurezaz" || fail "Alt+J did not answer the question"
wait_for 10 find_window_titled "$proxy_title" || fail "no second proxy input box after \"Ja\""
keys_to "$(find_window_titled "$proxy_title")" Escape
wait_for 10 eval "! find_window_titled '$proxy_title'" || fail "Escape did not close the input box"

step "\"&Ende\" ends the program"
keys_to "$main" alt+e
program_exit "$program_pid" 20 || fail "the program is still running after \"&Ende\""

e2e_pass
