#!/usr/bin/env bash
# Benchmark of routecut against the one-liners that do the same reduction.
#
#   bench/run.sh [ROUTES]        ROUTES: networks in the generated table, default 1000000
#
# Settings from the environment:
#   BUILD_DIR  build folder under the repository root (default build-bench)
#   ROUTECUT   an already built routecut to measure instead of building one
#   RUNS       timed runs per command, in rounds (default 5); SEED generator seed (default 1)
#   BENCH_TMP  folder in which the work folder is made (default /tmp)
#   KEEP=1     keep the work folder
#
# It builds routecut (Release) and the table generator, generates one table, checks that routecut
# turns it into the expected prefix list, then times on that same file (in page cache), with
# standard output to a file: routecut, the mawk and gawk one-liners, cut | cut, and cat as the
# floor. It prints the medians, the ratios routecut/fastest one-liner and routecut/cat, and the
# peak memory of routecut for 0 (start-up footprint), 10k, 100k and 1M routes. It measures; it
# does not pass or fail on the figures.
set -euo pipefail

ROUTES=${1:-1000000}
RUNS=${RUNS:-5}
SEED=${SEED:-1}
BUILD_DIR=${BUILD_DIR:-build-bench}
REPO=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

say() { printf '%s\n' "$*"; }
die() {
  say "run.sh: $*" >&2
  exit 1
}

[[ $ROUTES =~ ^[0-9]+$ ]] || die "the route count must be a number, not '$ROUTES'"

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

TABLE=$WORK/TABLE.TXT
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

say "Generating $ROUTES routes (seed $SEED) ..."
start=$(date +%s%N)
"$GENERATOR" --routes "$ROUTES" --seed "$SEED" >"$TABLE"
took_ms=$((($(date +%s%N) - start) / 1000000))
TABLE_BYTES=$(stat -c %s "$TABLE")
TABLE_LINES=$(wc -l <"$TABLE")
say "  $TABLE_BYTES bytes, $TABLE_LINES lines, in $took_ms ms"
cat "$TABLE" >/dev/null # into the page cache

# --- check ------------------------------------------------------------------------------------
status=0
if ((routecut_works)); then
  fresh_run_folder "$TABLE"
  (cd "$RUN" && timeout 600 "$ROUTECUT" <"$WORK/REPLY.TXT" >out.txt) || status=$?
  reference_prefix_list "$TABLE" >"$WORK/EXPECTED.TXT"
fi
if ((!routecut_works)); then
  :
elif [[ $status -ne 0 ]]; then
  say "routecut ended with exit code $status: it is not timed."
  routecut_works=0
elif [[ ! -f $RUN/ROUTES.TX_ ]] || ! cmp -s "$RUN/ROUTES.TX_" "$TABLE"; then
  say "routecut left no unchanged backup ROUTES.TX_: it is not timed."
  routecut_works=0
elif ! cmp -s "$RUN/ROUTES.TXT" "$WORK/EXPECTED.TXT"; then
  say "routecut's prefix list differs from the expected one: it is not timed."
  cmp "$RUN/ROUTES.TXT" "$WORK/EXPECTED.TXT" | head -1 || true
  routecut_works=0
else
  say "routecut's prefix list is as expected ($(wc -l <"$RUN/ROUTES.TXT") lines)."
fi

# --- timing -----------------------------------------------------------------------------------
# The one-liners reduce plain route lines as routecut does and write CR LF lines, as routecut
# writes its prefix list. cut | cut writes LF lines and keeps empty results, which makes its job
# lighter still. Every command writes its standard output to a new file in the run folder.
MAWK="mawk -v ORS='\\r\\n' '{ s = substr(\$0, 4); sub(/ .*/, \"\", s); sub(/\\r\$/, \"\", s); if (s != \"\") print s }'"
GAWK=${MAWK/mawk/gawk}
names=(mawk gawk "cut|cut" cat)
commands=(
  "$MAWK '$TABLE' > '$RUN/out.txt'"
  "$GAWK '$TABLE' > '$RUN/out.txt'"
  "cut -c4- '$TABLE' | cut -d' ' -f1 > '$RUN/out.txt'"
  "cat '$TABLE' > '$RUN/out.txt'"
)
if ((routecut_works)); then
  names=(routecut "${names[@]}")
  commands=("cd '$RUN' && printf 'ROUTES.TXT\\r' | '$ROUTECUT' > out.txt" "${commands[@]}")
fi

# The runs go in rounds: each round runs every command once, in turn, so that a spell of other
# work on the machine falls on all the commands alike instead of on the runs of one. The first
# round warms up and is not counted.
round_arguments=(--runs 1 --style basic --export-csv "$WORK/round.csv"
  --prepare "rm -rf '$RUN' && mkdir '$RUN' && ln '$TABLE' '$RUN/ROUTES.TXT' && sync")
for i in "${!names[@]}"; do
  round_arguments+=(--command-name "${names[$i]}" "${commands[$i]}")
done
say ""
say "Timing ${names[*]} ($RUNS rounds of one run each) ..."
: >"$WORK/times.csv"
for ((round = 0; round <= RUNS; round++)); do
  hyperfine "${round_arguments[@]}" >"$WORK/hyperfine.log" 2>&1 || {
    cat "$WORK/hyperfine.log"
    die "a timed command failed"
  }
  ((round == 0)) || tail -n +2 "$WORK/round.csv" >>"$WORK/times.csv"
done

# Median, min and max wall time, and the mean CPU time (user + system), in milliseconds per
# command, in the order run.
mapfile -t rows < <(gawk -F, '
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
  }' "$WORK/times.csv")
calc() { awk "BEGIN { print ($1) }"; }
declare -A median
say ""
say "Table: $ROUTES routes, $TABLE_BYTES bytes; $RUNS runs each, output to a file"
printf '  %-9s %12s %10s %10s %10s %12s\n' command "median ms" "min ms" "max ms" "MB/s" "mean cpu ms"
for row in "${rows[@]}"; do
  IFS=$'\t' read -r name med low high cpu <<<"$row"
  median[$name]=$med
  printf '  %-9s %12s %10s %10s %10.0f %12s\n' "$name" "$med" "$low" "$high" \
    "$(calc "$TABLE_BYTES / $med / 1000")" "$cpu"
done

if ((routecut_works)); then
  fastest=mawk
  for name in gawk "cut|cut"; do
    (($(calc "${median[$name]} < ${median[$fastest]}"))) && fastest=$name
  done
  say ""
  printf '  %-38s %7.3f   (target: at most 0.6)\n' "routecut / fastest one-liner ($fastest):" \
    "$(calc "${median[routecut]} / ${median[$fastest]}")"
  printf '  %-38s %7.3f   (target: at most 20)\n' "routecut / cat:" \
    "$(calc "${median[routecut]} / ${median[cat]}")"
fi

# --- peak memory ------------------------------------------------------------------------------
if ((routecut_works)); then
  say ""
  say "Peak memory of routecut (/usr/bin/time -v, maximum resident set size):"
  declare -A peak
  for count in 0 10000 100000 1000000; do
    file=$TABLE
    if [[ $count != "$ROUTES" ]]; then
      file=$WORK/MEM.TXT
      "$GENERATOR" --routes "$count" --seed "$SEED" >"$file"
    fi
    fresh_run_folder "$file"
    (cd "$RUN" && /usr/bin/time -v -o "$WORK/time.txt" "$ROUTECUT" <"$WORK/REPLY.TXT" >out.txt)
    peak[$count]=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$WORK/time.txt")
    if [[ $count == 0 ]]; then
      printf '  %-22s %7d KiB\n' "start-up (0 routes):" "${peak[0]}"
    else
      printf '  %-22s %7d KiB   (%+d KiB over start-up)\n' "$count routes:" "${peak[$count]}" \
        $((peak[$count] - peak[0]))
    fi
  done
  rm -f "$WORK/MEM.TXT"
  printf '  1M routes minus 10k routes: %+d KiB\n' $((peak[1000000] - peak[10000]))
  say "  (target: at most 4096 KiB over start-up, the same for 10k and 1M routes)"
else
  say ""
  say "Peak memory: not measured (routecut does not work yet)."
  exit 1
fi
