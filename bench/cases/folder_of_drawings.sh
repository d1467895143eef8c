#!/usr/bin/env bash
# mizaro-batch on one folder of many small drawings (1,000, 3,000 and 10,000): the report, its
# .HED beside each drawing (so the folder holds twice as many files), and the print into a
# folder of .prn files, at -j 15. Targets: the CPU time per drawing (user and system, runner,
# spawner and workers) flat from 1,000 to 10,000 drawings (the largest within 1.3 times the
# smallest), and the report of 10,000 within 5 times `xargs -P 15 -n 1 cat` of the same files
# (one process per file, as one worker per drawing). Each timed run finds the outputs of an
# earlier one in place: a full output folder is part of the cost.
# Run by bench/run_bench.sh (BENCH_BUILD, BENCH_LIB, BENCH_RUNS), or on its own:
#   BENCH_BUILD=build-bench BENCH_LIB=bench/lib.sh bash bench/cases/folder_of_drawings.sh
# (build-bench configured as run_bench.sh does; the script builds what it runs).
# FOLDER_DRAWINGS sets the sizes (default "1000 3000 10000"; the last is the one beside cat).
set -uo pipefail
# shellcheck source=bench/lib.sh
source "$BENCH_LIB"

if ! ninja -C "$BENCH_BUILD" mizaro-batch >>"$BENCH_BUILD/bench-ninja.log" 2>&1; then
  echo "folders: mizaro-batch did not build (see $BENCH_BUILD/bench-ninja.log)"
  exit 2
fi
batch=$(cd "$BENCH_BUILD" && pwd)/mizaro-batch
read -r -a sizes <<<"${FOLDER_DRAWINGS:-1000 3000 10000}"
jobs=15

work=$(mktemp -d "${TMPDIR:-/tmp}/bench-folders.XXXXXX") || exit 2
cpu=$work/cpu.txt
trap 'rm -rf "$work"; rm -f "$BENCH_OUTPUT"' EXIT
missed=0

# A small drawing: a header and 40 lines (its last line end kept).
# shellcheck source=bench/small_drawing.sh
source "$(dirname "$BENCH_LIB")/small_drawing.sh"
drawing=$(
  small_drawing
  printf x
)
drawing=${drawing%x}
printf 'PAPER=A3\r\nPRINTER=NEC\r\n' >"$work/MIZARO.SET"

# cpu_per_drawing LABEL COUNT COMMAND...: the command timed by bench_measure, each run's CPU
# time recorded; sets per_drawing (ms, the median of the runs).
cpu_per_drawing() {
  local label=$1 count=$2
  shift 2
  : >"$cpu"
  bench_measure "$label" /usr/bin/time -a -o "$cpu" -f '%U %S' "$@" || return 2
  per_drawing=$(awk -v n="$count" '/^[0-9.]+ [0-9.]+$/ { t[++k] = ($1 + $2) * 1000 / n }
    END {
      if (k == 0) exit 1
      for (i = 2; i <= k; i++) for (j = i; j > 1 && t[j - 1] > t[j]; j--) { x = t[j]; t[j] = t[j - 1]; t[j - 1] = x }
      print (k % 2 ? t[(k + 1) / 2] : (t[k / 2] + t[k / 2 + 1]) / 2) }' "$cpu") || return 2
  awk -v l="$label" -v p="$per_drawing" 'BEGIN { printf "%s: %.2f ms CPU per drawing\n", l, p }'
}

report=()
print=()
for n in "${sizes[@]}"; do
  dir=$work/d$n
  mkdir -p "$dir"
  for ((i = 1; i <= n; i++)); do printf '%s' "$drawing" >"$dir/D$(printf '%05d' "$i").DXF"; done
  echo "folders: $n drawings of ${#drawing} bytes in one folder"
  # The outputs of an earlier run in place, as the timed runs find them.
  (cd "$work" && "$batch" report --quiet -j "$jobs" "d$n" && "$batch" print --quiet -j "$jobs" \
    --to="p$n/" --format=prn "d$n") || {
    echo "folders: the first run over $n drawings failed"
    exit 2
  }
  # shellcheck disable=SC2016 # $1, $2... are the arguments of bash -c
  cpu_per_drawing "report -j $jobs, $n drawings" "$n" \
    bash -c 'cd "$1" && exec "$2" report --quiet -j "$3" "d$4"' _ "$work" "$batch" "$jobs" "$n" ||
    exit 2
  report+=("$per_drawing")
  report_seconds=$BENCH_SECONDS
  # shellcheck disable=SC2016 # $1, $2... are the arguments of bash -c
  cpu_per_drawing "print -j $jobs --to=DIR/ --format=prn, $n drawings" "$n" \
    bash -c 'cd "$1" && exec "$2" print --quiet -j "$3" --to="p$4/" --format=prn "d$4"' \
    _ "$work" "$batch" "$jobs" "$n" || exit 2
  print+=("$per_drawing")
  last=$n
done
[ -n "${last:-}" ] || exit 2

for job in report print; do
  if [ "$job" = report ]; then values=("${report[@]}"); else values=("${print[@]}"); fi
  awk -v j="$job" -v a="${sizes[0]}" -v b="$last" -v list="${values[*]}" 'BEGIN {
    k = split(list, v, " "); lo = v[1]; hi = v[1]; shown = sprintf("%.2f", v[1])
    for (i = 2; i <= k; i++) {
      if (v[i] < lo) lo = v[i]
      if (v[i] > hi) hi = v[i]
      shown = shown sprintf(", %.2f", v[i])
    }
    r = hi / lo
    printf "folders: %s CPU per drawing from %d to %d drawings: %s ms, largest %.2f x the smallest (target: within 1.3 x) %s\n",
      j, a, b, shown, r, (r <= 1.3 ? "met" : "MISSED")
    exit !(r <= 1.3) }' || missed=1
done

# The floor: every drawing of the largest folder read by a process of its own, 15 at a time.
# shellcheck disable=SC2016 # $1 is the argument of bash -c
bench_measure "xargs -P $jobs -n 1 cat, $last drawings" bash -c \
  'find "$1" -name "*.DXF" -print0 | xargs -0 -P '"$jobs"' -n 1 cat >/dev/null' _ "$work/d$last" ||
  exit 2
awk -v r="$report_seconds" -v c="$BENCH_SECONDS" -v n="$last" 'BEGIN {
  x = r / c
  printf "folders: report of %d drawings at -j 15 %.2f s, %.1f x xargs -P 15 -n 1 cat (target: within 5 x) %s\n",
    n, r, x, (x <= 5 ? "met" : "MISSED")
  exit !(x <= 5) }' || missed=1
exit $missed
