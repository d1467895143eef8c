# shellcheck shell=bash
# Shell helpers for the benchmark and its case scripts (source "$BENCH_LIB").
#
#   bench_measure LABEL COMMAND...   runs COMMAND BENCH_RUNS times (default 3) under
#                                    /usr/bin/time -v; sets BENCH_SECONDS (best wall time),
#                                    BENCH_PEAK_KB (largest peak resident set) and
#                                    BENCH_OUTPUT (a file with the last run's stdout and stderr,
#                                    removed when the shell exits: the library sets an EXIT trap);
#                                    prints "LABEL: S s, peak M MB". Returns the command's status.
#   bench_ratio LABEL SECONDS LIMIT  prints SECONDS against BENCH_WC_SECONDS with the target
#                                    "within LIMIT times wc -l"; returns 1 when it is missed.
#   bench_peak LABEL KB LIMIT_MB     prints a peak resident set against "under LIMIT_MB MB";
#                                    returns 1 when it is missed.

BENCH_RUNS=${BENCH_RUNS:-3}
BENCH_OUTPUT=$(mktemp -t bench_output.XXXXXX)
trap 'rm -f "$BENCH_OUTPUT"' EXIT

_bench_now() { date +%s.%N; }

bench_measure() {
  local label=$1
  shift
  local times best="" peak=0 i start end seconds kb status=0
  times=$(mktemp)
  for ((i = 0; i < BENCH_RUNS; i++)); do
    start=$(_bench_now)
    /usr/bin/time -v -o "$times" "$@" >"$BENCH_OUTPUT" 2>&1 || status=$?
    end=$(_bench_now)
    if [ "$status" -ne 0 ]; then
      echo "$label: failed with status $status:"
      sed 's/^/  /' "$BENCH_OUTPUT" | tail -20
      rm -f "$times"
      return "$status"
    fi
    seconds=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f", b - a }')
    kb=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$times")
    if [ -z "$best" ] || awk -v s="$seconds" -v b="$best" 'BEGIN { exit !(s < b) }'; then
      best=$seconds
    fi
    if [ "${kb:-0}" -gt "$peak" ]; then peak=$kb; fi
  done
  rm -f "$times"
  # shellcheck disable=SC2034 # results for the case scripts that source this file
  BENCH_SECONDS=$best BENCH_PEAK_KB=$peak
  awk -v l="$label" -v s="$best" -v k="$peak" -v n="$BENCH_RUNS" \
    'BEGIN { printf "%s: %.3f s (best of %d), peak %.1f MB\n", l, s, n, k / 1024 }'
}

bench_ratio() {
  local label=$1 seconds=$2 limit=$3
  awk -v l="$label" -v s="$seconds" -v w="$BENCH_WC_SECONDS" -v t="$limit" 'BEGIN {
    if (w <= 0) { printf "%s: no wc -l time to compare with\n", l; exit 1 }
    r = s / w
    printf "%s: %.1f x wc -l (target: within %g x) %s\n", l, r, t, (r <= t ? "met" : "MISSED")
    exit !(r <= t)
  }'
}

bench_peak() {
  local label=$1 kb=$2 limit=$3
  awk -v l="$label" -v k="$kb" -v t="$limit" 'BEGIN {
    m = k / 1024
    printf "%s: peak %.1f MB (target: under %g MB) %s\n", l, m, t, (m < t ? "met" : "MISSED")
    exit !(m < t)
  }'
}
