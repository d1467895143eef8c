# shellcheck shell=bash
# Shell helpers for the benchmark and its case scripts (source "$BENCH_LIB").
#
# A ratio (a job against its floor, or one way of doing a job against another) is measured in
# pairs: the two commands run alternately in one loop (A, B, A, B, ...), each pair gives one
# ratio A/B, and the verdict takes their median. Whatever load the machine carries at a moment
# weighs on both halves of a pair alike, so the verdict holds on a loaded machine.
#
#   bench_pair LABEL_A CMD_A... -- LABEL_B CMD_B...
#                                    runs BENCH_PAIRS pairs (default 5) under /usr/bin/time -v;
#                                    sets BENCH_RATIO (median of the pairs' A/B), BENCH_RATIO_LO
#                                    and BENCH_RATIO_HI (the least and the largest of them),
#                                    BENCH_SECONDS and BENCH_SECONDS_B (median wall times),
#                                    BENCH_PEAK_KB and BENCH_PEAK_B_KB (largest peak resident
#                                    sets) and BENCH_OUTPUT (the last run of A's output); prints
#                                    a line for each command. CMD_A must hold no word "--".
#                                    Returns the status of the command that failed.
#   bench_within LABEL LIMIT FLOOR   prints the ratio of the last bench_pair against the target
#                                    "within LIMIT times FLOOR"; returns 1 when it is missed.
#   bench_faster LABEL LIMIT OTHER   prints its inverse, B/A, against "at least LIMIT times
#                                    faster than OTHER"; returns 1 when it is missed.
#   bench_show LABEL FLOOR [NOTE]    prints the ratio of the last bench_pair with its spread and
#                                    no target (NOTE in its place).
#   bench_measure LABEL COMMAND...   a single figure: runs COMMAND BENCH_RUNS times (default 3)
#                                    under /usr/bin/time -v; sets BENCH_SECONDS (best wall time),
#                                    BENCH_PEAK_KB (largest peak resident set) and
#                                    BENCH_OUTPUT (a file with the last run's stdout and stderr,
#                                    removed when the shell exits: the library sets an EXIT trap);
#                                    prints "LABEL: S s, peak M MB". Returns the command's status.
#   bench_ratio LABEL SECONDS LIMIT  prints SECONDS against BENCH_WC_SECONDS with the target
#                                    "within LIMIT times wc -l"; returns 1 when it is missed (a
#                                    figure apart from its floor: new verdicts use bench_pair).
#   bench_peak LABEL KB LIMIT_MB     prints a peak resident set against "under LIMIT_MB MB";
#                                    returns 1 when it is missed.
#   bench_mix_drawing MIX            prints the drawing of a mix ("plan", "solids", "arcs"):
#                                    BENCH_DRAWING, BENCH_SOLIDS_DRAWING, BENCH_ARCS_DRAWING.

BENCH_RUNS=${BENCH_RUNS:-3}
BENCH_PAIRS=${BENCH_PAIRS:-5}
BENCH_OUTPUT=$(mktemp -t bench_output.XXXXXX)
trap 'rm -f "$BENCH_OUTPUT"' EXIT

_bench_now() { date +%s.%N; }

# _bench_run TIMES OUTPUT COMMAND...: one timed run; prints its wall seconds, keeps the peak
# resident set in TIMES and the command's output in OUTPUT. Returns the command's status.
_bench_run() {
  local times=$1 output=$2 start end status=0
  shift 2
  start=$(_bench_now)
  /usr/bin/time -v -o "$times" "$@" >"$output" 2>&1 || status=$?
  end=$(_bench_now)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f\n", b - a }'
  return "$status"
}

_bench_peak_of() { awk -F': ' '/Maximum resident set size/ { print $2 }' "$1"; }

# The median of the numbers on standard input, one a line.
_bench_median() {
  sort -g | awk '{ v[NR] = $1 } END {
    if (NR == 0) exit 1
    if (NR % 2) printf "%.6f\n", v[(NR + 1) / 2]; else printf "%.6f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

bench_pair() {
  local label_a=$1 label_b i half status seconds kb peak_a=0 peak_b=0
  shift
  local -a cmd_a=() cmd_b=()
  while [ $# -gt 0 ] && [ "$1" != -- ]; do
    cmd_a+=("$1")
    shift
  done
  if [ $# -lt 3 ] || [ ${#cmd_a[@]} -eq 0 ]; then
    echo "bench_pair: usage: bench_pair LABEL_A CMD_A... -- LABEL_B CMD_B..." >&2
    return 2
  fi
  label_b=$2
  shift 2
  cmd_b=("$@")
  local times output_b secs_a secs_b ratios
  times=$(mktemp) output_b=$(mktemp) secs_a=$(mktemp) secs_b=$(mktemp) ratios=$(mktemp)
  for ((i = 0; i < BENCH_PAIRS; i++)); do
    for half in a b; do
      status=0
      if [ "$half" = a ]; then
        seconds=$(_bench_run "$times" "$BENCH_OUTPUT" "${cmd_a[@]}") || status=$?
      else
        seconds=$(_bench_run "$times" "$output_b" "${cmd_b[@]}") || status=$?
      fi
      if [ "$status" -ne 0 ]; then
        if [ "$half" = a ]; then
          echo "$label_a: failed with status $status:"
          sed 's/^/  /' "$BENCH_OUTPUT" | tail -20
        else
          echo "$label_b: failed with status $status:"
          sed 's/^/  /' "$output_b" | tail -20
        fi
        rm -f "$times" "$output_b" "$secs_a" "$secs_b" "$ratios"
        return "$status"
      fi
      kb=$(_bench_peak_of "$times")
      if [ "$half" = a ]; then
        echo "$seconds" >>"$secs_a"
        if [ "${kb:-0}" -gt "$peak_a" ]; then peak_a=$kb; fi
      else
        echo "$seconds" >>"$secs_b"
        if [ "${kb:-0}" -gt "$peak_b" ]; then peak_b=$kb; fi
      fi
    done
    awk -v a="$(tail -n 1 "$secs_a")" -v b="$seconds" \
      'BEGIN { if (b > 0) printf "%.6f\n", a / b; else print "inf" }' >>"$ratios"
  done
  # shellcheck disable=SC2034 # results for the case scripts that source this file
  {
    BENCH_SECONDS=$(_bench_median <"$secs_a")
    BENCH_SECONDS_B=$(_bench_median <"$secs_b")
    BENCH_RATIO=$(_bench_median <"$ratios")
    BENCH_RATIO_LO=$(sort -g "$ratios" | head -n 1)
    BENCH_RATIO_HI=$(sort -g "$ratios" | tail -n 1)
    BENCH_PEAK_KB=$peak_a BENCH_PEAK_B_KB=$peak_b
  }
  rm -f "$times" "$output_b" "$secs_a" "$secs_b" "$ratios"
  awk -v l="$label_a" -v s="$BENCH_SECONDS" -v k="$peak_a" -v n="$BENCH_PAIRS" -v o="$label_b" \
    'BEGIN { printf "%s: %.3f s (median of %d, alternated with %s), peak %.1f MB\n", l, s, n, o, k / 1024 }'
  awk -v l="$label_b" -v s="$BENCH_SECONDS_B" -v k="$peak_b" -v n="$BENCH_PAIRS" \
    'BEGIN { printf "%s: %.3f s (median of %d), peak %.1f MB\n", l, s, n, k / 1024 }'
}

bench_within() {
  local label=$1 limit=$2 floor=$3
  awk -v l="$label" -v r="$BENCH_RATIO" -v lo="$BENCH_RATIO_LO" -v hi="$BENCH_RATIO_HI" \
    -v t="$limit" -v f="$floor" -v n="$BENCH_PAIRS" 'BEGIN {
    printf "%s: %.2f x %s (median of %d pairs, %.2f to %.2f; target: within %g x) %s\n",
      l, r, f, n, lo, hi, t, (r <= t ? "met" : "MISSED")
    exit !(r <= t)
  }'
}

bench_show() {
  local label=$1 floor=$2 note=${3:-no target}
  awk -v l="$label" -v r="$BENCH_RATIO" -v lo="$BENCH_RATIO_LO" -v hi="$BENCH_RATIO_HI" \
    -v f="$floor" -v n="$BENCH_PAIRS" -v note="$note" 'BEGIN {
    printf "%s: %.2f x %s (median of %d pairs, %.2f to %.2f; %s)\n", l, r, f, n, lo, hi, note }'
}

bench_faster() {
  local label=$1 limit=$2 other=$3
  awk -v l="$label" -v r="$BENCH_RATIO" -v lo="$BENCH_RATIO_LO" -v hi="$BENCH_RATIO_HI" \
    -v t="$limit" -v o="$other" -v n="$BENCH_PAIRS" 'BEGIN {
    if (r <= 0 || lo <= 0) { printf "%s: no time to compare with\n", l; exit 1 }
    f = 1 / r
    printf "%s: %.1f x faster than %s (median of %d pairs, %.1f to %.1f; target: at least %g x) %s\n",
      l, f, o, n, 1 / hi, 1 / lo, t, (f >= t ? "met" : "MISSED")
    exit !(f >= t)
  }'
}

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

bench_mix_drawing() {
  case $1 in
    plan) echo "$BENCH_DRAWING" ;;
    solids) echo "${BENCH_SOLIDS_DRAWING:-}" ;;
    arcs) echo "${BENCH_ARCS_DRAWING:-}" ;;
  esac
}
