#!/usr/bin/env bash
# The printer port's fast path (bench_port): 512 MB offered to a file sink on /dev/null a byte at
# a time (OutputByte) and in pieces of 24 bytes (OutputBytes), as the hard copy offers them.
# Targets: within 4 ns a byte one at a time, within 0.5 ns a byte in pieces.
# Run by bench/run_bench.sh (BENCH_BUILD, BENCH_LIB).
set -uo pipefail
# shellcheck source=bench/lib.sh
source "$BENCH_LIB"

if ! ninja -C "$BENCH_BUILD" bench_port >/dev/null 2>&1; then
  echo "printer_port: bench_port did not build"
  exit 2
fi
best_byte="" best_bytes=""
for ((i = 0; i < BENCH_RUNS; i++)); do
  out=$("$BENCH_BUILD/bench/bench_port" 512) || exit 2
  byte=$(awk '/^OutputByte:/ { print $4 }' <<<"$out")
  bytes=$(awk '/^OutputBytes:/ { print $4 }' <<<"$out")
  if [ -z "$best_byte" ] || awk -v a="$byte" -v b="$best_byte" 'BEGIN { exit !(a < b) }'; then best_byte=$byte; fi
  if [ -z "$best_bytes" ] || awk -v a="$bytes" -v b="$best_bytes" 'BEGIN { exit !(a < b) }'; then best_bytes=$bytes; fi
done
missed=0
awk -v n="$best_byte" 'BEGIN {
  printf "OutputByte: %.2f ns a byte (target: within 4) %s\n", n, (n <= 4 ? "met" : "MISSED"); exit !(n <= 4) }' || missed=1
awk -v n="$best_bytes" 'BEGIN {
  printf "OutputBytes: %.2f ns a byte (target: within 0.5) %s\n", n, (n <= 0.5 ? "met" : "MISSED"); exit !(n <= 0.5) }' || missed=1
exit "$missed"
