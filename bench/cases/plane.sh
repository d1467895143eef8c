#!/usr/bin/env bash
# The graphics plane's fill and arcs on their own (bench_plane): a fill that floods the whole
# plane within 20 microseconds; small fills, arcs and circles for information.
# Run by bench/run_bench.sh (BENCH_BUILD).
set -uo pipefail

bench=$BENCH_BUILD/bench/bench_plane
if [ ! -x "$bench" ]; then
  echo "plane: $bench is not built"
  exit 2
fi
"$bench"
status=$?
if [ "$status" -gt 1 ]; then exit 2; fi
exit "$status"
