#!/usr/bin/env bash
# Benchmark of routecut against the one-liners that do the same reduction.
#
#   bench/run.sh [ROUTES...]     route counts of the generated tables, default 0 10000 100000 1000000
#
# Settings from the environment:
#   BUILD_DIR  build folder under the repository root (default build-bench)
#   ROUTECUT   an already built routecut to measure instead of building one
#   RUNS       timed runs per command, in rounds, on tables of 1M routes or more (default 5);
#              smaller tables get four times as many; SEED generator seed (default 1)
#   BUSY=0     leave out the busy-machine case; BUSY_RUNS its rounds (default RUNS)
#   MEMORY_ROUTES  route counts of the peak-memory check (default 0 10000 100000 1000000 5000000)
#   BENCH_TMP  folder in which the work folder is made (default /tmp)
#   KEEP=1     keep the work folder
#
# It builds routecut (Release) and the table generator; for each table size it generates one
# table, checks that routecut turns it into the expected prefix list, then times on that same
# file (in page cache), with standard output to a file, in rounds: routecut, the mawk and gawk
# one-liners, cut | cut, and cat as the floor. For each it prints the wall time (median, min,
# max), the CPU time (user + system of all threads and processes, mean) and the peak resident
# memory, then the ratios of routecut to the fastest peer. The busy-machine case keeps all
# processors but one busy with busy loops of its own and times routecut and mawk on the largest
# table there. Last, routecut's peak memory from 0 to 5M routes. It measures; it does not pass or
# fail on the figures.
set -euo pipefail

SIZES=("$@")
((${#SIZES[@]})) || SIZES=(0 10000 100000 1000000)
RUNS=${RUNS:-5}
BUSY_RUNS=${BUSY_RUNS:-$RUNS}
read -r -a MEMORY_SIZES <<<"${MEMORY_ROUTES:-0 10000 100000 1000000 5000000}"
SEED=${SEED:-1}
BUILD_DIR=${BUILD_DIR:-build-bench}
REPO=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

say() { printf '%s\n' "$*"; }
die() {
  say "run.sh: $*" >&2
  exit 1
}

for count in "${SIZES[@]}" "${MEMORY_SIZES[@]}"; do
  [[ $count =~ ^[0-9]+$ ]] || die "a route count must be a number, not '$count'"
done

# --- tools ------------------------------------------------------------------------------------
need_packages=()
command -v gawk >/dev/null || need_packages+=(gawk)
command -v mawk >/dev/null || need_packages+=(mawk)
command -v hyperfine >/dev/null || need_packages+=(hyperfine)
[[ -x /usr/bin/time ]] || need_packages+=(time)
if ((${#need_packages[@]})); then
  if [[ $(id -u) -eq 0 ]] && command -v apt-get >/dev/null; then
    say "Installing ${need_packages[*]} ..."
    apt-get update -qq >/dev/null
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${need_packages[@]}" >/dev/null
  else
    die "missing ${need_packages[*]}: install them (as root this script does it itself)"
  fi
fi

# --- work folder ------------------------------------------------------------------------------
# Short upper-case-safe names, so that every component is a valid 8.3 name for routecut.
WORK=$(mktemp -d "${BENCH_TMP:-/tmp}/RCBXXXXX")
cleanup() { [[ ${KEEP:-0} == 1 ]] && say "Work folder kept: $WORK" || rm -rf "$WORK"; }
trap cleanup EXIT

# --- build ------------------------------------------------------------------------------------
cd "$REPO"
routecut_works=1
if [[ -z ${ROUTECUT:-} ]]; then
  say "Building routecut (Release) in $BUILD_DIR ..."
  ROUTECUT=$REPO/$BUILD_DIR/routecut
  if ! { cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -Wno-dev &&
    cmake --build "$BUILD_DIR" --target routecut; } >"$WORK/build.log" 2>&1; then
    tail -5 "$WORK/build.log"
    say "routecut does not build: only the one-liners are measured."
    routecut_works=0
  fi
fi
if ((routecut_works)); then
  [[ -x $ROUTECUT ]] || die "no routecut at $ROUTECUT"
  ROUTECUT=$(realpath "$ROUTECUT")
fi
mkdir -p "$BUILD_DIR"
GENERATOR=$REPO/$BUILD_DIR/generate_table
if [[ ! -x $GENERATOR || bench/generate_table.cpp -nt $GENERATOR ]]; then
  "${CXX:-c++}" -std=c++20 -O2 -Wall -Wextra -Wpedantic -Werror bench/generate_table.cpp \
    -o "$GENERATOR"
fi

RUN=$WORK/RUN
printf 'ROUTES.TXT\r' >"$WORK/REPLY.TXT"

# A fresh run folder: ROUTES.TXT is a hard link to the table, so routecut can rename it and
# write its prefix list in its place while the table itself stays as it is.
fresh_run_folder() {
  rm -rf "$RUN"
  mkdir "$RUN"
  ln "$1" "$RUN/ROUTES.TXT"
}

export LC_ALL=C # the one-liners at their fastest: bytes, no multibyte handling

# The full reduction as routecut does it on these tables (no quotes, tabs or Ctrl-Z in them):
# items split at commas, leading blanks skipped, the text from the 4th character up to the first
# blank, non-empty results as CR LF lines. Used only to check routecut's prefix list.
reference_prefix_list() {
  mawk -v RS='\r\n' -v ORS='\r\n' -F, '{
    for (i = 1; i <= NF; i++) {
      s = $i; sub(/^ +/, "", s); s = substr(s, 4); sub(/ .*/, "", s)
      if (s != "") print s
    }
  }' "$1"
}

# Generates the table of that many routes as $WORK/T<count>.TXT, once.
table_of() {
  local file=$WORK/T$1.TXT
  [[ -f $file ]] || "$GENERATOR" --routes "$1" --seed "$SEED" >"$file"
  cat "$file" >/dev/null # into the page cache
  printf '%s' "$file"
}

# Runs routecut once on a table and checks its outcome; false when it is not right.
routecut_reduces() {
  local table=$1 status=0
  fresh_run_folder "$table"
  (cd "$RUN" && timeout 600 "$ROUTECUT" <"$WORK/REPLY.TXT" >out.txt) || status=$?
  reference_prefix_list "$table" >"$WORK/EXPECTED.TXT"
  if [[ $status -ne 0 ]]; then
    say "  routecut ended with exit code $status: it is not timed."
  elif [[ ! -f $RUN/ROUTES.TX_ ]] || ! cmp -s "$RUN/ROUTES.TX_" "$table"; then
    say "  routecut left no unchanged backup ROUTES.TX_: it is not timed."
  elif ! cmp -s "$RUN/ROUTES.TXT" "$WORK/EXPECTED.TXT"; then
    say "  routecut's prefix list differs from the expected one: it is not timed."
    cmp "$RUN/ROUTES.TXT" "$WORK/EXPECTED.TXT" | head -1 || true
  else
    return 0
  fi
  return 1
}

# The one-liners reduce plain route lines as routecut does and write CR LF lines, as routecut
# writes its prefix list. cut | cut writes LF lines and keeps empty results, which makes its job
# lighter still. Every command writes its standard output to a new file in the run folder.
MAWK="mawk -v ORS='\\r\\n' '{ s = substr(\$0, 4); sub(/ .*/, \"\", s); sub(/\\r\$/, \"\", s); if (s != \"\") print s }'"
GAWK=${MAWK/mawk/gawk}
# routecut reads its reply from a file, so that it runs as one process, as the peers do.
ROUTECUT_COMMAND="cd '$RUN' && '$ROUTECUT' < '$WORK/REPLY.TXT' > out.txt"
declare -A COMMAND=(
  [routecut]=$ROUTECUT_COMMAND
  [mawk]="$MAWK TABLE > '$RUN/out.txt'"
  [gawk]="$GAWK TABLE > '$RUN/out.txt'"
  [cut|cut]="cut -c4- TABLE | cut -d' ' -f1 > '$RUN/out.txt'"
  [cat]="cat TABLE > '$RUN/out.txt'"
)
PEERS=(mawk gawk "cut|cut")

# Times the named commands on a table in rounds: each round runs every command once, in turn,
# so that a spell of other work on the machine falls on all the commands alike instead of on
# the runs of one. The first round warms up and is not counted. Leaves one line per command in
# $WORK/rows.tsv: name, median, min and max wall ms, mean CPU ms (user + system).
time_in_rounds() {
  local table=$1 runs=$2
  shift 2
  local arguments=(--runs 1 --style basic --export-csv "$WORK/round.csv"
    --prepare "rm -rf '$RUN' && mkdir '$RUN' && ln '$table' '$RUN/ROUTES.TXT' && sync")
  local name
  for name in "$@"; do
    arguments+=(--command-name "$name" "${COMMAND[$name]//TABLE/\'$table\'}")
  done
  : >"$WORK/times.csv"
  local round
  for ((round = 0; round <= runs; round++)); do
    hyperfine "${arguments[@]}" >"$WORK/hyperfine.log" 2>&1 || {
      cat "$WORK/hyperfine.log"
      die "a timed command failed"
    }
    ((round == 0)) || tail -n +2 "$WORK/round.csv" >>"$WORK/times.csv"
  done
  gawk -F, '
    !($1 in runs) { order[++commands] = $1 }
    { runs[$1]++; wall[$1, runs[$1]] = $2 * 1e3; cpu[$1] += ($5 + $6) * 1e3 }
    END {
      for (c = 1; c <= commands; c++) {
        name = order[c]; n = runs[name]
        for (i = 1; i <= n; i++) sorted[i] = wall[name, i]
        asort(sorted)
        median = n % 2 ? sorted[(n + 1) / 2] : (sorted[n / 2] + sorted[n / 2 + 1]) / 2
        printf "%s\t%.1f\t%.1f\t%.1f\t%.1f\n", name, median, sorted[1], sorted[n], cpu[name] / n
        delete sorted
      }
    }' "$WORK/times.csv" >"$WORK/rows.tsv"
}

# The peak resident memory of one run of a command on a table, in KiB (/usr/bin/time -v,
# "Maximum resident set size": of the largest process of a pipeline).
peak_kib() {
  local table=$1 name=$2
  fresh_run_folder "$table"
  /usr/bin/time -v -o "$WORK/time.txt" bash -c "${COMMAND[$name]//TABLE/\'$table\'}" </dev/null
  awk -F': ' '/Maximum resident set size/ { print $2 }' "$WORK/time.txt"
}

calc() { awk "BEGIN { print ($1) }"; }

# Prints the rows of $WORK/rows.tsv with the peak memory of each command, and the ratios of
# routecut to the fastest peer.
report_rows() {
  local table=$1 bytes
  bytes=$(stat -c %s "$table")
  printf '  %-9s %10s %9s %9s %9s %11s %9s\n' command "median ms" "min ms" "max ms" "MB/s" \
    "mean cpu ms" "peak KiB"
  declare -gA median cpu
  local name med low high cpu_ms
  while IFS=$'\t' read -r name med low high cpu_ms; do
    median[$name]=$med
    cpu[$name]=$cpu_ms
    printf '  %-9s %10s %9s %9s %9.0f %11s %9s\n' "$name" "$med" "$low" "$high" \
      "$(calc "$bytes / ($med + 0.001) / 1000")" "$cpu_ms" "$(peak_kib "$table" "$name")"
  done <"$WORK/rows.tsv"
}

# routecut against the fastest peer in wall time, and against that peer's CPU time and the
# least CPU time of any peer.
report_ratios() {
  local fastest=${PEERS[0]} thriftiest=${PEERS[0]} name
  for name in "${PEERS[@]}"; do
    (($(calc "${median[$name]} < ${median[$fastest]}"))) && fastest=$name
    (($(calc "${cpu[$name]} < ${cpu[$thriftiest]}"))) && thriftiest=$name
  done
  printf '  %-44s %6.3f\n' "routecut / fastest peer ($fastest), wall:" \
    "$(calc "${median[routecut]} / ${median[$fastest]}")"
  printf '  %-44s %6.3f\n' "routecut / $fastest, CPU:" "$(calc "${cpu[routecut]} / ${cpu[$fastest]}")"
  printf '  %-44s %6.3f\n' "routecut / least CPU of a peer ($thriftiest):" \
    "$(calc "${cpu[routecut]} / ${cpu[$thriftiest]}")"
  printf '  %-44s %6.3f\n' "routecut / mawk, wall:" "$(calc "${median[routecut]} / ${median[mawk]}")"
}

# --- sizes --------------------------------------------------------------------------------------
status=0
largest=
for count in "${SIZES[@]}"; do
  say ""
  table=$(table_of "$count")
  say "Table: $count routes, $(stat -c %s "$table") bytes, $(wc -l <"$table") lines"
  names=(mawk gawk "cut|cut" cat)
  if ((routecut_works)) && routecut_reduces "$table"; then
    names=(routecut "${names[@]}")
  else
    status=1
  fi
  runs=$RUNS
  ((count >= 1000000)) || runs=$((RUNS * 4))
  say "  ${names[*]}: $runs rounds of one run each, output to a file"
  time_in_rounds "$table" "$runs" "${names[@]}"
  report_rows "$table"
  [[ ${names[0]} == routecut ]] && report_ratios && largest=$table
done

# --- busy machine -------------------------------------------------------------------------------
# All processors but one run busy loops of this script's own, each ended after a bounded time
# and all of them stopped as soon as the case is measured, also when the script is stopped.
busy_loops=()
stop_busy_loops() {
  if ((${#busy_loops[@]})); then
    kill "${busy_loops[@]}" 2>/dev/null || true # those that ran out of time are gone already
    wait "${busy_loops[@]}" 2>/dev/null || true
  fi
  busy_loops=()
}
trap 'stop_busy_loops; cleanup' EXIT
trap 'exit 130' INT TERM
if [[ ${BUSY:-1} == 1 && -n $largest ]]; then
  loops=$(($(nproc) - 1))
  say ""
  say "Busy machine: $loops busy loops beside the runs, on $(basename "$largest") ..."
  for ((i = 0; i < loops; i++)); do
    timeout 300 bash -c 'while :; do :; done' &
    busy_loops+=($!)
  done
  time_in_rounds "$largest" "$BUSY_RUNS" routecut mawk
  stop_busy_loops
  printf '  %-9s %10s %9s %9s %11s\n' command "median ms" "min ms" "max ms" "mean cpu ms"
  while IFS=$'\t' read -r name med low high cpu_ms; do
    median[$name]=$med
    printf '  %-9s %10s %9s %9s %11s\n' "$name" "$med" "$low" "$high" "$cpu_ms"
  done <"$WORK/rows.tsv"
  printf '  %-44s %6.3f\n' "routecut / mawk, wall, busy:" \
    "$(calc "${median[routecut]} / ${median[mawk]}")"
fi

# --- peak memory --------------------------------------------------------------------------------
if ((routecut_works)); then
  say ""
  say "Peak memory of routecut (/usr/bin/time -v, maximum resident set size):"
  declare -A peak
  for count in "${MEMORY_SIZES[@]}"; do
    table=$(table_of "$count")
    peak[$count]=$(peak_kib "$table" routecut)
    [[ $table == "$largest" ]] || rm -f "$table"
    if [[ -z ${first_peak:-} ]]; then
      first_peak=$count
      printf '  %-22s %7d KiB\n' "$count routes:" "${peak[$count]}"
    else
      printf '  %-22s %7d KiB   (%+d KiB over %s routes)\n' "$count routes:" "${peak[$count]}" \
        $((peak[$count] - peak[$first_peak])) "$first_peak"
    fi
  done
else
  status=1
fi
exit $status
