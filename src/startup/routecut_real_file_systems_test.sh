#!/usr/bin/env bash
# routecut on real file systems: a nearly full ext4 at several fill levels, the
# same disk through fuse2fs, and an ordinary user's runs under umasks that take
# writing away. Each part needs what only root or the kernel can give (a loop
# mount, FUSE, another user); where that is missing it is skipped, saying why.
#   routecut_real_file_systems_test.sh ROUTECUT
set -u
routecut=$(realpath "$1")
scratch=$(mktemp -d /tmp/routecut-real-XXXXXX)
# An ordinary user must reach the folders below.
chmod 755 "$scratch"
mounted=()
cleanup() {
  for point in "${mounted[@]}"; do umount "$point" 2>/dev/null || fusermount -u "$point" 2>/dev/null; done
  rm -rf "$scratch"
}
trap cleanup EXIT
failures=0
ran=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
skip() { echo "SKIP: $*"; }

# A table of 20,000 routes and the prefix list it gives.
awk 'BEGIN { for (i = 0; i < 20000; i++) printf "*> 10.%d.%d.0/24     192.0.2.1     0 64500 i\r\n", i / 256 % 256, i % 256 }' \
  > "$scratch/table"
awk 'BEGIN { for (i = 0; i < 20000; i++) printf "10.%d.%d.0/24\r\n", i / 256 % 256, i % 256 }' > "$scratch/list"
table_size=$(stat -c %s "$scratch/table")
list_size=$(stat -c %s "$scratch/list")

free_bytes() { stat -f -c '$(( %a * %S ))' "$1" | { read -r sum; eval "echo $sum"; }; }
allocated() { [ -e "$1" ] && echo $(($(stat -c %b "$1") * 512)) || echo 0; }

# The bytes of disk room that a file holds past the block of its last byte:
# from its extents where the file system lists them (filefrag), else from its
# blocks against its size, less one block that a file system may keep for its
# own bookkeeping of a file written in many pieces (fuse2fs lists no extents).
room_past_end() {
  local size data map
  size=$(stat -c %s "$1")
  data=$(((size + 4095) / 4096))
  map=$(filefrag -v -b4096 "$1" 2> /dev/null)
  if echo "$map" | grep -q '^ *0:'; then
    echo "$map" | awk -v data="$data" '$1 ~ /^[0-9]+:$/ {
      start = $2 + 0; end = $3 + 0
      if (end >= data) past += end - (start > data ? start : data) + 1
    } END { print past * 4096 }'
  else
    local room=$(($(stat -c %b "$1") * 512 - data * 4096 - 4096))
    echo $((room > 0 ? room : 0))
  fi
}

# One run in `folder` with room for the prefix list's blocks plus `extra`
# bytes (less when negative): a run with room to spare ends with exit code 0
# and the whole list, one without with "Disk full" and a byte prefix of it
# that fills the room; either way the backup
# is the table, neither file holds room past its end, and the disk's free
# room afterwards is its room before less the room of the two files.
run_with_room() {
  local folder=$1 extra=$2 what=$3
  rm -f "$folder"/*.TX* "$folder/FILLER"
  sync -f "$folder"
  local block=4096
  local free
  free=$(free_bytes "$folder")
  local table_room=$(((table_size + block - 1) / block * block))
  local list_room=$(((list_size + block - 1) / block * block))
  local filler=$((free - table_room - list_room - extra))
  [ "$filler" -gt 0 ] || { fail "$what: the disk is too small for the test"; return; }
  head -c "$filler" /dev/zero > "$folder/FILLER" 2>/dev/null
  sync -f "$folder"
  local before
  before=$(free_bytes "$folder")
  cp "$scratch/table" "$folder/ROUTES.TXT"
  local code=0
  (cd "$folder" && printf 'ROUTES.TXT\r' | "$routecut" > "$scratch/shown") || code=$?
  sync -f "$folder"
  ran=$((ran + 1))
  cmp -s "$folder/ROUTES.TX_" "$scratch/table" || fail "$what: the backup is not the table"
  local list_on_disk
  list_on_disk=$(stat -c %s "$folder/ROUTES.TXT" 2>/dev/null || echo 0)
  cmp -s -n "$list_on_disk" "$folder/ROUTES.TXT" "$scratch/list" || fail "$what: the prefix list is no byte prefix of the whole"
  if [ "$extra" -gt 0 ]; then
    [ "$code" -eq 0 ] || fail "$what: exit code $code with room to spare"
    [ "$list_on_disk" -eq "$list_size" ] || fail "$what: $list_on_disk of $list_size bytes written"
  else
    [ "$code" -eq 255 ] || fail "$what: exit code $code on a full disk"
    grep -q 'Disk full' "$scratch/shown" || fail "$what: no \"Disk full\" on a full disk"
    # The disk is full when the list has used its room, less two blocks that
    # the file system may take for its own bookkeeping.
    [ "$list_on_disk" -ge $((list_room + extra - 8192)) ] ||
      fail "$what: \"Disk full\" after $list_on_disk bytes, with room left"
  fi
  for file in ROUTES.TX_ ROUTES.TXT; do
    [ -e "$folder/$file" ] || continue
    local past
    past=$(room_past_end "$folder/$file")
    [ "$past" -eq 0 ] || fail "$what: $file holds $past bytes past its end"
  done
  local after files
  after=$(free_bytes "$folder")
  files=$(($(allocated "$folder/ROUTES.TX_") + $(allocated "$folder/ROUTES.TXT")))
  [ "$after" -eq $((before - files)) ] ||
    fail "$what: $after bytes free afterwards, $((before - files)) expected ($before before, $files in the two files)"
  echo "$what: exit code $code, $list_on_disk of $list_size bytes of prefix list, $after bytes free"
}

# With room for exactly the list's blocks, whether it fits depends on the file
# system's own bookkeeping (cp itself fails there on ext4): the levels leave
# two blocks or more to spare, or clearly too little.
fill_levels() {
  local folder=$1 name=$2
  for extra in 409600 40960 8192 -8192 -65536; do
    run_with_room "$folder" "$extra" "$name, room for the list and $extra bytes"
  done
}

make_image() {
  truncate -s 32M "$1" && mkfs.ext4 -q -F -b 4096 -m 0 "$1"
}

# A nearly full ext4.
if [ "$(id -u)" -ne 0 ]; then
  skip "ext4: a loop mount needs root"
elif ! command -v mkfs.ext4 > /dev/null; then
  skip "ext4: mkfs.ext4 is missing (Debian: e2fsprogs)"
elif ! make_image "$scratch/ext4.img" || ! mkdir "$scratch/ext4" ||
  ! mount -o loop "$scratch/ext4.img" "$scratch/ext4" 2> "$scratch/why"; then
  skip "ext4: the kernel refused the loop mount: $(cat "$scratch/why")"
else
  mounted+=("$scratch/ext4")
  fill_levels "$scratch/ext4" ext4
fi

# The same through fuse2fs, whose reserved room is not what later writes use.
if [ "$(id -u)" -ne 0 ]; then
  skip "fuse2fs: mounting needs root here"
elif ! command -v fuse2fs > /dev/null; then
  skip "fuse2fs: it is missing (Debian: fuse2fs)"
elif [ ! -c /dev/fuse ]; then
  skip "fuse2fs: there is no /dev/fuse"
elif ! make_image "$scratch/fuse.img" || ! mkdir "$scratch/fuse" ||
  ! fuse2fs "$scratch/fuse.img" "$scratch/fuse" -o fakeroot > "$scratch/why" 2>&1 ||
  ! mountpoint -q "$scratch/fuse"; then
  skip "fuse2fs: the mount failed: $(cat "$scratch/why")"
else
  mounted+=("$scratch/fuse")
  fill_levels "$scratch/fuse" fuse2fs
fi

# An ordinary user's runs under umasks that leave the new file read-only.
user_run() {
  if [ "$(id -u)" -eq 0 ]; then
    setpriv --reuid=nobody --regid=nogroup --clear-groups -- "$@"
  else
    "$@"
  fi
}
if [ "$(id -u)" -eq 0 ] && ! command -v setpriv > /dev/null; then
  skip "umask: setpriv is missing (Debian: util-linux)"
else
  for mask in 0222 0277 0377 0777; do
    folder="$scratch/umask$mask"
    mkdir "$folder" && cp "$scratch/table" "$folder/ROUTES.TXT"
    [ "$(id -u)" -eq 0 ] && chown -R nobody:nogroup "$folder"
    code=0
    user_run sh -c "umask $mask && cd '$folder' && printf 'ROUTES.TXT\r' | '$routecut' > /dev/null" || code=$?
    ran=$((ran + 1))
    [ "$code" -eq 0 ] || fail "umask $mask: exit code $code"
    cmp -s "$folder/ROUTES.TXT" "$scratch/list" || fail "umask $mask: the prefix list is not whole"
    cmp -s "$folder/ROUTES.TX_" "$scratch/table" || fail "umask $mask: the backup is not the table"
    mode=$(stat -c %a "$folder/ROUTES.TXT" 2> /dev/null)
    [ "$mode" = "$(printf '%o' $((0666 & ~mask)))" ] || fail "umask $mask: the prefix list has mode $mode"
    echo "umask $mask: exit code $code, prefix list of mode $mode"
  done
fi

[ "$failures" -eq 0 ] || exit 1
[ "$ran" -gt 0 ] || exit 77
exit 0
