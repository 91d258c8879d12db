#!/usr/bin/env bash
# routecut.exe in Wine's console, in a terminal (tmux), beside the Linux
# build's routecut in a terminal of the same size: the same keys, sent once
# the prompt shows, must leave the same screen, the same exit code and the
# same files. Wine's console reads the terminal's keys and hands them to the
# program as key records with their scan codes.
#
# Usage: wine_console_test.sh ROUTECUT.EXE LINUX-ROUTECUT SOURCE-DIR
set -uo pipefail
exe=$(realpath "$1") linux=$(realpath "$2") source=$(realpath "$3")
# shellcheck source=wine_large_table.sh
. "$source/src/platform/windows/wine_large_table.sh"
command -v tmux >/dev/null || { echo "FAILED: no tmux, which the console test needs (Debian: apt-get install tmux)"; exit 1; }
export WINEDEBUG=-all
work=$(mktemp -d)
socket="$work/tmux"
trap 'tmux -S "$socket" kill-server 2>/dev/null; rm -rf "$work"' EXIT
failures=0

fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

# wait_for SESSION TEXT: until the screen shows the text, 20 seconds at most.
wait_for() {
  for ((tries = 0; tries < 200; tries++)); do
    tmux -S "$socket" capture-pane -p -t "$1" | grep -qF -- "$2" && return 0
    sleep 0.1
  done
  return 1
}

# run_side SIDE SETUP KEYS...: a fresh folder set up by the function SETUP,
# the program started in it in a terminal of 80 x 25, and the keys sent once
# the prompt shows. A key "@wait:TEXT" waits until the screen shows TEXT,
# "@file:NAME" until the folder holds a file of that name, "@sleep" a moment,
# "@cursor" notes where the cursor is; keys that begin with an escape byte are
# sent as they are.
# Leaves the screen, the exit code and the folder.
run_side() {
  local side=$1 setup=$2
  shift 2
  local folder="$work/$side"
  rm -rf "$folder" && mkdir -p "$folder/tree"
  (cd "$folder/tree" && "$setup")
  local program="'$linux'"
  [ "$side" = windows ] && program="wine '$exe'"
  tmux -S "$socket" new-session -d -s "$side" -x 80 -y 25 \
    "cd '$folder/tree' && ROUTECUT_PRINTER='$folder/printed' $program; echo \$? >'$folder/rc'; sleep 600"
  if ! wait_for "$side" "file specification = ?"; then
    fail "$side: no prompt: $(tmux -S "$socket" capture-pane -p -t "$side" | head -5)"
  fi
  for key in "$@"; do
    case "$key" in
      @sleep) sleep 0.3 ;;
      @cursor)
        sleep 0.3
        tmux -S "$socket" display -p -t "$side" '#{cursor_x},#{cursor_y}' >>"$folder/cursor"
        ;;
      @wait:*) wait_for "$side" "${key#@wait:}" || fail "$side: never showed ${key#@wait:}" ;;
      @file:*)
        for ((tries = 0; tries < 2000; tries++)); do
          [ -e "$folder/tree/${key#@file:}" ] && break
          sleep 0.01
        done
        ;;
      $'\e'*) tmux -S "$socket" send-keys -t "$side" -l "$key" ;;
      *) tmux -S "$socket" send-keys -t "$side" "$key" ;;
    esac
    sleep 0.05
  done
  # A run that stopped with an error waits for any key.
  for ((tries = 0; tries < 300; tries++)); do
    [ -s "$folder/rc" ] && break
    if ((tries == 30)) && tmux -S "$socket" capture-pane -p -t "$side" | grep -q "Hit any key"; then
      tmux -S "$socket" send-keys -t "$side" x
    fi
    sleep 0.1
  done
  tmux -S "$socket" capture-pane -p -t "$side" >"$folder/screen"
  tmux -S "$socket" kill-session -t "$side"
  [ -s "$folder/rc" ] || fail "$side: the program did not end"
}

# same NAME SETUP LINUX-KEYS -- WINDOWS-KEYS (or KEYS alone for both).
same() {
  local name=$1 setup=$2
  shift 2
  local -a linux_keys=() windows_keys=()
  while [ $# -gt 0 ] && [ "$1" != -- ]; do linux_keys+=("$1"); shift; done
  if [ $# -gt 0 ]; then shift; windows_keys=("$@"); else windows_keys=("${linux_keys[@]}"); fi
  run_side linux "$setup" "${linux_keys[@]}"
  run_side windows "$setup" "${windows_keys[@]}"
  diff "$work/linux/screen" "$work/windows/screen" >/dev/null ||
    fail "$name: the screens differ:"$'\n'"$(diff "$work/linux/screen" "$work/windows/screen")"
  [ "$(cat "$work/linux/rc")" = "$(cat "$work/windows/rc")" ] ||
    fail "$name: exit code $(cat "$work/linux/rc") on Linux, $(cat "$work/windows/rc") on Windows"
  diff -r "$work/linux/tree" "$work/windows/tree" >/dev/null ||
    fail "$name: the files differ: $(diff -rq "$work/linux/tree" "$work/windows/tree")"
  if [ -e "$work/linux/cursor" ] || [ -e "$work/windows/cursor" ]; then
    cmp -s "$work/linux/cursor" "$work/windows/cursor" ||
      fail "$name: the cursor stood at $(cat "$work/linux/cursor") on Linux," \
        "$(cat "$work/windows/cursor") on Windows"
  fi
  if [ -e "$work/linux/printed" ] || [ -e "$work/windows/printed" ]; then
    cmp -s "$work/linux/printed" "$work/windows/printed" || fail "$name: the printed bytes differ"
  fi
}

sample() { cp "$source/examples/ROUTES.TXT" .; }
# 30 routes, enough to scroll the window, and blanks alone after them: the
# next item is past the end of the file, and the report follows the items.
scrolled_then_past_end() {
  for ((i = 1; i <= 30; i++)); do printf '*> 10.%d.0.0/16   192.0.2.1  0 65000 i\r\n' "$i"; done >ROUTES.TXT
  printf '   ' >>ROUTES.TXT
}
# A table whose prefixes hold bytes of the PC's character set beyond ASCII.
pc_glyphs() { printf '*> 10.\x01\xb3\xdb.0/8 x\r\n*> \x84\xe1\x7f\r\n' >ROUTES.TXT; }

# Home and End as xterm sends them: Wine's console knows these, not tmux's own.
home=$'\e[H' end=$'\e[F' ctrl_home=$'\e[1;5H'
[ -n "${ROUTECUT_CONSOLE_CASE:-}" ] && same "chosen" sample $ROUTECUT_CONSOLE_CASE
same "the sample table, scrolling" sample ROUTES.TXT Enter
same "glyphs of the PC's character set" pc_glyphs ROUTES.TXT Enter
same "cursor and editing keys" sample \
  ROUTXES.TXTQ BSpace Left Left Left Left Left Left @cursor DC "$home" @cursor Right Right IC \
  @sleep Escape @cursor R O U T E S . T X T "$home" C-Right @cursor C-End C-Left "$end" @cursor \
  Enter
same "insert mode" sample ROTES.TXT "$home" Right IC U @cursor Enter
same "function and Alt keys, Tab and Ctrl letters" sample \
  F1 F5 F12 C-2 Tab BSpace C-b C-f NPage "$ctrl_home" ROUTES.TXT Enter
same "a refused reply, then any key" sample MISSING.TXT Enter
# Wine's console hands the program typed keys some 0.15 s late, but the
# terminal's interrupt at once: Ctrl+C is pressed once the keys before it show.
same "Ctrl+C while the reply is edited" sample ROUT "@wait:? ROUT" C-c
same "Ctrl+C with the cursor before the end of the reply" sample \
  ROUTES.TXT "@wait:? ROUTES.TXT" Left Left Left @sleep C-c
same "Ctrl+C on a wrapped reply, the cursor on its first row" sample \
  ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcdefghijklmnop @wait:klmnop "$home" @sleep C-c
same "a stop report after a scrolled window" scrolled_then_past_end ROUTES.TXT Enter
# Ctrl+C while the table is reduced: the terminal's interrupt, which Wine
# hands the program as a Ctrl+C event, sent as soon as the table has its
# backup name, since a million routes take under a second on the screen.
# "*Break*" shows, the exit code is 0, and the prefix list is the start of
# the whole one.
mkdir -p "$work/large" && (cd "$work/large" && large 1000000 && cp ROUTES.TXT TABLE &&
  printf 'ROUTES.TXT\r' | "$linux" >/dev/null && mv ROUTES.TXT PREFIXES)
copy_large() { cp "$work/large/TABLE" ROUTES.TXT; }
run_side windows copy_large ROUTES.TXT Enter @file:ROUTES.TX_ C-c
grep -q '^\*Break\*' "$work/windows/screen" || fail "Ctrl+C in the run: no *Break* on the screen"
[ "$(cat "$work/windows/rc")" = 0 ] || fail "Ctrl+C in the run: exit code $(cat "$work/windows/rc")"
written=$(stat -c %s "$work/windows/tree/ROUTES.TXT")
[ "$written" -lt "$(stat -c %s "$work/large/PREFIXES")" ] || fail "Ctrl+C in the run: it came after the end"
cmp -s "$work/windows/tree/ROUTES.TXT" <(head -c "$written" "$work/large/PREFIXES") ||
  fail "Ctrl+C in the run: the prefix list is not the start of the whole one"

# The printer echo, switched on with Ctrl+P at the prompt, prints what the
# screen shows from then on: the reply and the prefixes, which the Linux
# build writes to a redirected standard output after the prompt.
run_side windows sample C-p ROUTES.TXT Enter
mkdir -p "$work/redirected" && (cd "$work/redirected" && sample &&
  printf 'ROUTES.TXT\r' | "$linux" >out)
asked=$'The input file will be renameed to *.TX_\r\nThe input file name must be in 8.3 Dos format.\r\nThe bgp table file specification = ? '
cmp -s "$work/windows/printed" <(tail -c +$((${#asked} + 1)) "$work/redirected/out") ||
  fail "the printer echo printed: $(head -c 80 "$work/windows/printed" | od -c | head -3)"

# The console host's own tests, which need a console: here they have Wine's.
tests="$(dirname "$exe")/routecut_windows_tests.exe"
if [ -f "$tests" ]; then
  tmux -S "$socket" new-session -d -s tests -x 80 -y 25 \
    "wine '$tests' --gtest_filter='WindowsConsoleTest.*' >'$work/tests.log' 2>&1; echo \$? >'$work/tests.rc'; sleep 600"
  for ((tries = 0; tries < 600; tries++)); do
    [ -s "$work/tests.rc" ] && break
    sleep 0.1
  done
  tmux -S "$socket" kill-session -t tests
  if [ "$(cat "$work/tests.rc" 2>/dev/null)" != 0 ] || grep -q SKIPPED "$work/tests.log" ||
    ! grep -q PASSED "$work/tests.log"; then
    fail "the console host's tests in Wine's console:"$'\n'"$(cat "$work/tests.log")"
  fi
fi

if [ "$failures" -gt 0 ]; then
  echo "$failures failed"
  exit 1
fi
echo "routecut.exe in Wine's console did as the Linux build did in a terminal"
