#!/usr/bin/env bash
# Texts drawn as characters with ENTITIES=ALL: the drawing of gen_texts (100,000 TEXTs of ten
# characters, half ASCII and half kanji, legible on A3), its hard copy through the real binary,
# headless, with the printer "NUL" and with "NEC" into a file: times and peak memory. Memory
# under 40 MB, the same for any number of texts: the texts are streamed, and what grows is the
# glyph cache (every character of the font that was asked for, once) and the pages of the font
# file read; the times have no target. The bytes NEC is sent a character: at most a third of
# the 1,287 a character went as when every chord was a line command of its own. Run by bench/run_bench.sh (BENCH_BUILD, BENCH_DRAWING, BENCH_RUNS, BENCH_LIB).
set -uo pipefail
# shellcheck source=bench/lib.sh
source "$BENCH_LIB"

mizaro=$BENCH_BUILD/mizaro
if [ ! -x "$mizaro" ]; then
  echo "texts_all: $mizaro is not built"
  exit 2
fi
ninja -C "$BENCH_BUILD" gen_texts >/dev/null 2>&1 || {
  echo "texts_all: gen_texts did not build"
  exit 2
}
texts=${TEXTS_ALL_COUNT:-100000}

work=$(mktemp -d "$(dirname "$BENCH_DRAWING")/texts_all.XXXXXX") || exit 2
trap 'rm -rf "$work"; rm -f "$BENCH_OUTPUT"' EXIT
mkdir -p "$work/DXF"
"$BENCH_BUILD/bench/gen_texts" "$work/DXF/A.DXF" "$texts" >/dev/null || exit 2
awk -v b="$(stat -c %s "$work/DXF/A.DXF")" -v n="$texts" \
  'BEGIN { printf "text drawing: %d texts, %.1f MB\n", n, b / 1e6 }'
# Item 1; in the selector drive C:, "親", the drawing; the key after the drawing; the end item.
echo '1 ENTER DOWN DOWN ENTER ENTER 9 ENTER' >"$work/keys.txt"
# shellcheck disable=SC2016 # $1, $2... are the arguments of bash -c
run_once='cd "$1" && rm -f PRINTER.OUT && exec "$2" --frontend=headless --keys=keys.txt --printer=PRINTER.OUT'

missed=0
for printer in NUL NEC; do
  printf 'DXFPATH=C:\\DXF\\\r\nDXFFILE=*.DXF\r\nPAPER=A3\r\nOUTPATH=C:\\DXF\\\r\nPRINTER=%s\r\nENTITIES=ALL\r\n' \
    "$printer" >"$work/MIZARO.SET"
  bench_measure "texts: hard copy $printer ALL" bash -c "$run_once" _ "$work" "$mizaro" || exit 2
  bench_peak "texts: hard copy $printer ALL" "$BENCH_PEAK_KB" 40 || missed=1
  if [ "$printer" = NEC ]; then
    # Ten characters a text; 1,287 bytes a character before the texts went as pen-down runs.
    awk -v b="$(stat -c %s "$work/PRINTER.OUT")" -v n="$texts" 'BEGIN {
      c = b / (10 * n)
      printf "texts: hard copy NEC ALL: %.0f MB sent, %.0f bytes a character (target: at most %.0f, a third of 1287) %s\n",
        b / 1e6, c, 1287 / 3, c <= 1287 / 3 ? "met" : "MISSED"
      exit c <= 1287 / 3 ? 0 : 1 }' || missed=1
  fi
done
exit "$missed"
