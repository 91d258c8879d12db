#!/usr/bin/env bash
# Screen output speed: routecut showing every item of a table in console mode, beside the plain
# listing of the same lines, each in a terminal of 80 x 25 (a tmux window): the Linux build
# against cat, and routecut.exe in Wine's console against cmd's type.
#
#   bench/console.sh [ROUTES]     route count of the generated table, default 10000
#
# Settings from the environment:
#   RUNS          timed runs of each command (default 5); the median, min and max are printed
#   ROUTECUT      the Linux build to measure (default build/routecut)
#   ROUTECUT_EXE  the Windows build (default build-windows/routecut.exe); left out when it or
#                 Wine is missing
#   WINEPREFIX    the Wine prefix (default build-windows/wine-prefix, which make windows-test makes)
#
# routecut reads its reply from a file, so that it waits for no key; its standard output is the
# terminal, so every item goes through the text window, wrapping and scrolling as on the
# console. Each time is that of the whole process, taken inside the window from its start to its
# end. Wine's server is kept running meanwhile, so that each Wine program starts as it does
# when others have run before it. It measures; it does not pass or fail on the figures.
set -euo pipefail

ROUTES=${1:-10000}
RUNS=${RUNS:-5}
REPO=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
ROUTECUT=$(realpath "${ROUTECUT:-$REPO/build/routecut}")
ROUTECUT_EXE=${ROUTECUT_EXE:-$REPO/build-windows/routecut.exe}
export WINEPREFIX=${WINEPREFIX:-$REPO/build-windows/wine-prefix} WINEDEBUG=-all

die() {
  echo "console.sh: $*" >&2
  exit 1
}
[[ $ROUTES =~ ^[0-9]+$ ]] || die "the route count must be a number, not '$ROUTES'"
command -v tmux >/dev/null || die "tmux is needed (Debian: apt-get install tmux)"
[[ -x $ROUTECUT ]] || die "no routecut at $ROUTECUT (make build)"
windows=0
if [[ -f $ROUTECUT_EXE ]] && command -v wine >/dev/null; then
  windows=1
  ROUTECUT_EXE=$(realpath "$ROUTECUT_EXE")
else
  echo "No routecut.exe or no Wine: only the Linux build is measured."
fi

WORK=$(mktemp -d "${TMPDIR:-/tmp}/RCCXXXXX")
socket=$WORK/tmux
cleanup() {
  tmux -S "$socket" kill-server 2>/dev/null || true
  ((windows)) && wineserver -k 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT

# The table, its prefix list as routecut writes it (the lines cat and type show), and the reply.
cd "$WORK"
awk -v routes="$ROUTES" 'BEGIN {
  for (i = 0; i < routes; i++)
    printf "*> %d.%d.%d.0/24       192.0.2.1                0             0 64500 i\r\n",
      10 + int(i / 65536), int(i / 256) % 256, i % 256
}' >TABLE
printf 'ROUTES.TXT\r' >REPLY
cp TABLE ROUTES.TXT
"$ROUTECUT" <REPLY >/dev/null
mv ROUTES.TXT LINES.TXT
rm -f ROUTES.TX_
# One run in the window (timed.sh FOLDER INPUT COMMAND...): a fresh table for routecut and the
# lines for the others, then the command with standard input from INPUT ("-" for the terminal),
# timed in milliseconds.
cat >timed.sh <<'EOF'
cd "$1" && input=$2 && shift 2
rm -f ROUTES.TX_ && cp ../TABLE ROUTES.TXT && cp ../LINES.TXT .
start=$(date +%s%N)
if [ "$input" = - ]; then "$@"; else "$@" <"$input"; fi
end=$(date +%s%N)
echo $(((end - start) / 1000000)) >took
EOF

# time_runs NAME INPUT COMMAND...: RUNS runs, each in a new window, after one that is not
# counted (the first Wine program to start loads what the others find ready); their times in
# $WORK/NAME.times.
time_runs() {
  local name=$1
  shift
  local folder=$WORK/$name
  mkdir -p "$folder"
  : >"$WORK/$name.times"
  for ((run = -1; run < RUNS; run++)); do
    rm -f "$folder/took"
    tmux -S "$socket" new-session -d -s bench -x 80 -y 25 \
      "sh '$WORK/timed.sh' '$folder' $*; sleep 600"
    for ((tries = 0; tries < 3000; tries++)); do
      [[ -s $folder/took ]] && break
      sleep 0.1
    done
    [[ -s $folder/took ]] ||
      die "$name did not end in five minutes: $(tmux -S "$socket" capture-pane -p -t bench | head -3)"
    tmux -S "$socket" kill-session -t bench
    ((run < 0)) || cat "$folder/took" >>"$WORK/$name.times"
  done
  if [[ $name == routecut* ]]; then
    cmp -s "$folder/ROUTES.TXT" "$folder/LINES.TXT" || die "$name did not write the prefix list"
  fi
}

# median NAME: the median of its times.
median() { sort -n "$WORK/$1.times" | awk '{ t[NR] = $1 } END { print t[int((NR + 1) / 2)] }'; }
report() {
  printf '%-34s %8s ms   (min %s, max %s)\n' "$2" "$(median "$1")" \
    "$(sort -n "$WORK/$1.times" | head -1)" "$(sort -n "$WORK/$1.times" | tail -1)"
}
ratio() { awk -v a="$(median "$1")" -v b="$(median "$2")" 'BEGIN { printf "%.2f", a / b }'; }

echo "$ROUTES routes shown in a terminal of 80 x 25 (tmux), $RUNS runs each, median:"
time_runs routecut ../REPLY "'$ROUTECUT'"
time_runs cat - cat LINES.TXT
report routecut "routecut (Linux)"
report cat "cat of the same lines"
echo "routecut / cat: $(ratio routecut cat)"
if ((windows)); then
  wineserver -p
  time_runs routecut_exe ../REPLY wine "'$ROUTECUT_EXE'"
  time_runs type - wine cmd /c type LINES.TXT
  report routecut_exe "routecut.exe (Wine's console)"
  report type "type of the same lines (Wine)"
  echo "routecut.exe / type: $(ratio routecut_exe type)"
fi
