#!/usr/bin/env bash
# mizaro-batch on one folder of many small drawings (1,000, 3,000 and 10,000): the report, its
# .HED beside each drawing (so the folder holds twice as many files), and the print into a
# folder of .prn files, at -j 15. Targets: the CPU time per drawing (user and system, runner,
# spawner and workers) flat from 1,000 to 10,000 drawings (the largest within 1.3 times the
# smallest, the median of BENCH_PAIRS rounds in which the sizes take turns), and the report of
# 10,000 within 5 times `xargs -P 15 -n 1 cat` of the same files (one process per file, as one
# worker per drawing; the median of BENCH_PAIRS alternated pairs). Each timed run finds the
# outputs of an earlier one in place: a full output folder is part of the cost.
# Run by bench/run_bench.sh (BENCH_BUILD, BENCH_LIB, BENCH_PAIRS), or on its own:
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

# cpu JOB N: the CPU time (user and system, all processes) per drawing of one run of the job
# over the folder of N drawings, in ms; its outputs are written over those of the run before.
cpu() {
  local job=$1 n=$2
  local -a run=("$batch" "$job" --quiet -j "$jobs")
  if [ "$job" = print ]; then run+=(--to="p$n/" --format=prn); fi
  (cd "$work" && /usr/bin/time -o "$times" -f '%U %S' "${run[@]}" "d$n") >/dev/null 2>"$work/err" || {
    echo "folders: $job over $n drawings failed:" >&2
    sed 's/^/  /' "$work/err" | tail -5 >&2
    return 2
  }
  awk -v n="$n" '/^[0-9.]+ [0-9.]+$/ { printf "%.4f\n", ($1 + $2) * 1000 / n }' "$times"
}
times=$work/times.txt

for n in "${sizes[@]}"; do
  dir=$work/d$n
  mkdir -p "$dir"
  for ((i = 1; i <= n; i++)); do printf '%s' "$drawing" >"$dir/D$(printf '%05d' "$i").DXF"; done
  echo "folders: $n drawings of ${#drawing} bytes in one folder"
  # The outputs of an earlier run in place, as the timed runs find them.
  cpu report "$n" >/dev/null && cpu print "$n" >/dev/null || exit 2
  last=$n
done
[ -n "${last:-}" ] || exit 2

# In rounds: each job over every folder, the sizes taking turns, so that the machine's load
# weighs on all of them alike; each round gives the largest CPU per drawing over the smallest,
# and the verdict takes their median.
for job in report print; do
  rounds=$work/$job.rounds
  : >"$rounds"
  for ((p = 0; p < BENCH_PAIRS; p++)); do
    line=""
    for n in "${sizes[@]}"; do
      ms=$(cpu "$job" "$n") || exit 2
      line="$line $ms"
    done
    echo "$line" >>"$rounds"
  done
  awk -v j="$job" -v sizes="${sizes[*]}" -v rounds="$BENCH_PAIRS" '{
      lo = $1; hi = $1
      for (i = 1; i <= NF; i++) { ms[i, NR] = $i; if ($i < lo) lo = $i; if ($i > hi) hi = $i }
      r[NR] = hi / lo; k = NF
    }
    function median(a, n,    i, j, x, v) {
      for (i = 1; i <= n; i++) v[i] = a[i]
      for (i = 2; i <= n; i++) for (j = i; j > 1 && v[j - 1] > v[j]; j--) { x = v[j]; v[j] = v[j - 1]; v[j - 1] = x }
      return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
    }
    END {
      split(sizes, s, " "); shown = ""
      for (i = 1; i <= k; i++) {
        for (t = 1; t <= NR; t++) one[t] = ms[i, t]
        shown = shown sprintf("%s%d: %.2f ms", (i > 1 ? ", " : ""), s[i], median(one, NR))
      }
      m = median(r, NR); lo = r[1]; hi = r[1]
      for (t = 2; t <= NR; t++) { if (r[t] < lo) lo = r[t]; if (r[t] > hi) hi = r[t] }
      printf "folders: %s -j 15, CPU per drawing (medians of %d rounds) %s\n", j, NR, shown
      printf "folders: %s, the largest CPU per drawing %.2f x the smallest (median of %d rounds, %.2f to %.2f; target: within 1.3 x) %s\n",
        j, m, NR, lo, hi, (m <= 1.3 ? "met" : "MISSED")
      exit !(m <= 1.3)
    }' "$rounds" || missed=1
done

# The report of the largest folder in pairs with its floor: every drawing read by a process of
# its own, 15 at a time.
# shellcheck disable=SC2016 # $1, $2... are the arguments of bash -c
bench_pair "report -j $jobs, $last drawings" \
  bash -c 'cd "$1" && exec "$2" report --quiet -j "$3" "d$4"' _ "$work" "$batch" "$jobs" "$last" \
  -- "xargs -P $jobs -n 1 cat, $last drawings" \
  bash -c 'find "$1" -name "*.DXF" -print0 | xargs -0 -P "$2" -n 1 cat >/dev/null' _ "$work/d$last" \
  "$jobs" || exit 2
bench_within "folders: report of $last drawings at -j 15" 5 "xargs -P 15 -n 1 cat" || missed=1
exit $missed
