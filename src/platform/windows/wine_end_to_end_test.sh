#!/usr/bin/env bash
# routecut.exe under Wine beside the Linux build's routecut, with standard
# input and output redirected. Each case runs both on the same files and the
# same reply, in a folder of their own: standard output, the exit code and
# the files left behind (names and bytes) must be the same. A break (Ctrl+C,
# which Wine makes of SIGINT) and a closed standard output are checked by
# what they must leave, since where a break falls differs from run to run.
#
# Usage: wine_end_to_end_test.sh ROUTECUT.EXE LINUX-ROUTECUT SOURCE-DIR
set -uo pipefail
exe=$(realpath "$1") linux=$(realpath "$2") source=$(realpath "$3")
# shellcheck source=wine_large_table.sh
. "$source/src/platform/windows/wine_large_table.sh"
export WINEDEBUG=-all
# Folder names in 8.3 form, so that a reply can name the folder's whole path.
work=$(mktemp -d /tmp/RC.XXX)
trap 'for side in linux windows; do umount "$work/$side/tree" 2>/dev/null; done; rm -rf "$work"' EXIT
failures=0
disk=""
notices=$'The input file will be renameed to *.TX_\r\nThe input file name must be in 8.3 Dos format.\r\n'

fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

# run_side SIDE REPLY SETUP [WINDOWS-REPLY]: a fresh folder set up by the function SETUP, and
# one run with the reply (a printf format) on standard input.
run_side() {
  local side=$1 reply=$2 setup=$3
  umount "$work/$side/tree" 2>/dev/null
  rm -rf "${work:?}/$side" && mkdir -p "$work/$side/tree"
  # A small disk of the run's own, when the case asks for one (disk: its mount options).
  if [ -n "$disk" ]; then
    mount -t tmpfs -o "$disk" tmpfs "$work/$side/tree" || return 1
  fi
  (cd "$work/$side/tree" && "$setup")
  local -a command=("$linux")
  [ "$side" = windows ] && command=(wine "$exe")
  # shellcheck disable=SC2059
  (cd "$work/$side/tree" && printf "$reply" | timeout 120 "${command[@]}" >../out 2>../err
   echo $? >../rc)
}

# same NAME REPLY SETUP [WINDOWS-REPLY]: both runs give the same output, exit
# code and files. With a reply of its own, the Windows run names the same
# table another way, and its output differs only in the reply it shows.
same() {
  local name=$1 reply=$2 setup=$3 windows_reply=${4:-$2}
  run_side linux "$reply" "$setup"
  run_side windows "$windows_reply" "$setup"
  if [ "$windows_reply" != "$reply" ]; then
    for side in linux windows; do tail -n +4 "$work/$side/out" >"$work/$side/after"; done
    cmp -s "$work/linux/after" "$work/windows/after" ||
      fail "$name: what follows the reply differs"
    cp "$work/linux/out" "$work/windows/out"
  fi
  if ! cmp -s -n ${#notices} "$work/linux/out" <(printf '%s' "$notices"); then
    fail "$name: the Linux run did not start: $(cat "$work/linux/err")"
    return
  fi
  cmp -s "$work/linux/out" "$work/windows/out" ||
    fail "$name: standard output differs: $(cmp "$work/linux/out" "$work/windows/out")"
  [ "$(cat "$work/linux/rc")" = "$(cat "$work/windows/rc")" ] ||
    fail "$name: exit code $(cat "$work/linux/rc") on Linux, $(cat "$work/windows/rc") on Windows"
  diff -r "$work/linux/tree" "$work/windows/tree" >/dev/null ||
    fail "$name: the files differ: $(diff -rq "$work/linux/tree" "$work/windows/tree")"
}

route=$'*> 10.0.0.0/8  192.0.2.1  0 i\r\n'
sample() { cp "$source/examples/ROUTES.TXT" .; }
one_route() { printf '%s' "$route" >ROUTES.TXT; }
with_backup() { one_route && printf 'old\r\n' >ROUTES.TX_; }
lower_case_name() { printf '%s' "$route" >routes.txt; }
in_folder() { mkdir NET && printf '%s' "$route" >NET/BGP.LST; }
empty_table() { : >ROUTES.TXT; }
end_first() { printf '\x1a*> 10.0.0.0/8\r\n' >ROUTES.TXT; }
end_inside() { printf '*> 10.0.0.0/8\r\n*> 10.1.0.0/16\x1a*> 10.2.0.0/16\r\n' >ROUTES.TXT; }
line_feeds() { printf '*> 10.0.0.0/8\n*> 10.1.0.0/16\n' >ROUTES.TXT; }
quotes() { printf '"*> 10.0.0.0/8  x"  \r\n"ab\r\ncdef",*> 10.9.0.0/16\r\n' >ROUTES.TXT; }
commas() { printf '*> 10.4.0.0/16  192.0.2.1  {100,200} i\r\n,,\r\n' >ROUTES.TXT; }
trailing_blanks() { printf '*> 10.0.0.0/8\r\n   ' >ROUTES.TXT; }
long_item() { printf '*> %s\r\n' "$(printf 'x%.0s' {1..253})" >ROUTES.TXT; }
store_full() { printf '*> 10.0.0.0/8\r\n*> %s\r\n' "$(head -c 32000 /dev/zero | tr '\0' y)" >ROUTES.TXT; }
nothing() { :; }

same "the sample table" 'ROUTES.TXT\r' sample
for reply in 'ROU' '' 'TABL' 'ROUTES.TEXT' 'ROUTES.TX_' 'MISSING.TXT' 'NOWHERE\\ROUTES.TXT' \
  'A:ROUTES.TXT' 'routes.txt'; do
  same "reply '$reply' beside a backup" "$reply\\r" with_backup
done
same "a name in lower case" 'ROUTES.TXT\r' lower_case_name
same "a table in a folder" 'NET\\BGP.LST\r' in_folder
same "a table in a folder, named with a slash" 'NET/BGP.LST\r' in_folder
# The drives are Windows' own: a full path, and the current drive's letter alone.
tree=$(winepath -w "$work/windows/tree" 2>/dev/null)
same "a table named by its full path" 'NET\\BGP.LST\r' in_folder "${tree//\\/\\\\}\\\\NET\\\\BGP.LST\\r"
same "a table named on the current drive" 'ROUTES.TXT\r' one_route "${tree:0:2}ROUTES.TXT\\r"
for shape in empty_table end_first end_inside line_feeds quotes commas trailing_blanks long_item \
  store_full; do
  same "table shape $shape" 'ROUTES.TXT\r' "$shape"
done
# A full disk, a small disk of its own (needs root). (A read-only mount is no
# write-protected disk to Wine: it reports access denied, not error 19.)
full_disk() {
  for ((i = 0; i < 800; i++)); do
    printf '*> 10.0.%d.%d/32       192.0.2.1                0             0 64500 i\r\n' \
      $((i / 256)) $((i % 256))
  done >ROUTES.TXT
}
if [ "$(id -u)" = 0 ] && mount -t tmpfs -o size=64k tmpfs "$work" 2>/dev/null && umount "$work"; then
  disk=size=64k same "a full disk" 'ROUTES.TXT\r' full_disk
  grep -q "^Disk full" "$work/windows/out" || fail "a full disk: no disk full: $(tail -c 100 "$work/windows/out")"
else
  echo "not root: the full disk is not tried"
fi
same "a refused reply asked again" 'A,B\r\nROUTES.TXT\r\n' one_route
same "no reply at all" '' nothing

# The router listings of the tests, with CR LF line ends.
for listing in "$source"/src/startup/testdata/listings/*.txt; do
  listing_table() { sed 's/$/\r/' "$listing" >ROUTES.TXT; }
  same "listing $(basename "$listing")" 'ROUTES.TXT\r' listing_table
done

# A large table, and the prefix list the Linux build makes of it.
mkdir -p "$work/large" && (cd "$work/large" && large && cp ROUTES.TXT TABLE &&
  printf 'ROUTES.TXT\r' | "$linux" >/dev/null && mv ROUTES.TXT PREFIXES && rm ROUTES.TX_)
asked="${notices}The bgp table file specification = ? ROUTES.TXT"$'\r\n'

# Ctrl+C in the middle of the loop: "*Break*" at the start of a row, exit
# code 0, and the prefix list holds every line shown before it, each whole.
rm -rf "$work/break" && mkdir -p "$work/break" && cp "$work/large/TABLE" "$work/break/ROUTES.TXT"
(
  cd "$work/break" || exit
  printf 'ROUTES.TXT\r' >reply
  wine "$exe" <reply >out 2>err &
  pid=$!
  for ((tries = 0; tries < 1000; tries++)); do
    [ "$(stat -c %s out)" -gt $((${#asked} + 100000)) ] && break
    sleep 0.01
  done
  kill -INT "$pid"
  wait "$pid"
  echo $? >rc
)
cd "$work/break" || exit 1
shown_size=$(($(stat -c %s out) - ${#asked} - 7))
if [ "$(cat rc)" != 0 ]; then
  fail "break: exit code $(cat rc)"
elif [ "$(tail -c 9 out)" != $'\r\n*Break*' ]; then
  fail "break: the output does not end with the break: $(tail -c 40 out | od -c | tail -3)"
elif [ "$shown_size" -ge "$(stat -c %s "$work/large/PREFIXES")" ]; then
  fail "break: the break came after the end"
else
  tail -c +$((${#asked} + 1)) out | head -c "$shown_size" >shown
  cmp -s shown <(head -c "$shown_size" "$work/large/PREFIXES") ||
    fail "break: what was shown is not the start of the prefix list"
  # A break met between writing an item and showing it leaves that one line
  # written but not shown.
  written_size=$(stat -c %s ROUTES.TXT)
  next_line=$(tail -c +$((shown_size + 1)) "$work/large/PREFIXES" | head -n 1 | wc -c)
  if [ "$written_size" != "$shown_size" ] && [ "$written_size" != $((shown_size + next_line)) ]; then
    fail "break: $written_size bytes written, $shown_size shown"
  fi
  cmp -s ROUTES.TXT <(head -c "$written_size" "$work/large/PREFIXES") ||
    fail "break: the prefix list is not the start of the whole one"
  cmp -s ROUTES.TX_ "$work/large/TABLE" || fail "break: the backup is not the table"
fi

# A standard output closed early does not stop the run.
rm -rf "$work/closed" && mkdir -p "$work/closed" && cp "$work/large/TABLE" "$work/closed/ROUTES.TXT"
(cd "$work/closed" && { printf 'ROUTES.TXT\r' | wine "$exe" 2>err; echo $? >rc; } | head -c 10 >/dev/null)
[ "$(cat "$work/closed/rc")" = 0 ] || fail "closed output: exit code $(cat "$work/closed/rc")"
cmp -s "$work/closed/ROUTES.TXT" "$work/large/PREFIXES" ||
  fail "closed output: the prefix list is not whole"

if [ "$failures" -gt 0 ]; then
  echo "$failures failed"
  exit 1
fi
echo "routecut.exe under Wine did as the Linux build did"
