#!/usr/bin/env bash
# The glyph engine on its own: bench_glyphs lays out 100,000 ten-character texts (ASCII and
# kanji) as strokes; its own lines give the two passes, the strokes and the peak memory, and
# the whole run is measured beside them. No target of its own yet: it fails only when it
# cannot run. Run by bench/run_bench.sh (BENCH_BUILD, BENCH_RUNS, BENCH_LIB).
set -uo pipefail
# shellcheck source=bench/lib.sh
source "$BENCH_LIB"

if ! ninja -C "$BENCH_BUILD" bench_glyphs >/dev/null 2>&1; then
  echo "glyphs: bench_glyphs did not build"
  exit 2
fi
bench_measure "glyphs: 100000 texts" "$BENCH_BUILD/bench/bench_glyphs" 100000 || exit 2
sed 's/^/  /' "$BENCH_OUTPUT"
exit 0
