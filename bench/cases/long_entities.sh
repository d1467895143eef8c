#!/usr/bin/env bash
# One long entity with ENTITIES=ALL, the hard copy "NEC" through the real binary, headless, its
# printer bytes to /dev/null (gen_long): an MTEXT of 1 and 10 MB of words wrapping at a box
# width of 100, of 10 MB with a box width of 1e-300 (a word a line), of 10 MB of "\P"; a SPLINE
# of 100,000 and 200,000 control points. Targets: every MTEXT under 64 MB (a text is laid out
# and sent line by line; the drawing's own bytes of the text are held, in its record and joined);
# the SPLINE of twice the points within 3 times the time of the other, alternated with it
# (linear: 2; the quadratic walk made it 4). Run by bench/run_bench.sh
# (BENCH_BUILD, BENCH_DRAWING, BENCH_RUNS, BENCH_LIB).
set -uo pipefail
# shellcheck source=bench/lib.sh
source "$BENCH_LIB"

mizaro=$BENCH_BUILD/mizaro
if [ ! -x "$mizaro" ]; then
  echo "long_entities: $mizaro is not built"
  exit 2
fi
ninja -C "$BENCH_BUILD" gen_long >/dev/null 2>&1 || {
  echo "long_entities: gen_long did not build"
  exit 2
}

work=$(mktemp -d "$(dirname "$BENCH_DRAWING")/long_entities.XXXXXX") || exit 2
trap 'rm -rf "$work"; rm -f "$BENCH_OUTPUT"' EXIT
# shellcheck disable=SC2016 # $1, $2... are the arguments of bash -c
run_once='cd "$1" && exec "$2" --frontend=headless --keys=keys.txt --printer=/dev/null'

# drawing DIR KIND SIZE: a drive folder with the settings, the keys and the gen_long drawing.
drawing() {
  mkdir -p "$1/DXF"
  printf 'DXFPATH=C:\\DXF\\\r\nDXFFILE=*.DXF\r\nPAPER=A3\r\nOUTPATH=C:\\DXF\\\r\nPRINTER=NEC\r\nENTITIES=ALL\r\n' \
    >"$1/MIZARO.SET"
  # Item 1; in the selector drive C:, "親", the drawing; the key after the drawing; the end item.
  echo '1 ENTER DOWN DOWN ENTER ENTER 9 ENTER' >"$1/keys.txt"
  "$BENCH_BUILD/bench/gen_long" "$1/DXF/A.DXF" "$2" "$3"
}

missed=0
drawing "$work/mtext" words 1000000 || exit 2
bench_measure "MTEXT 1 MB, box width 100" bash -c "$run_once" _ "$work/mtext" "$mizaro" || exit 2
bench_peak "MTEXT 1 MB, box width 100" "$BENCH_PEAK_KB" 64 || missed=1
for kind in words narrow paragraphs; do
  label="MTEXT 10 MB, $kind"
  drawing "$work/mtext" "$kind" 10000000 || exit 2
  bench_measure "$label" bash -c "$run_once" _ "$work/mtext" "$mizaro" || exit 2
  bench_peak "$label" "$BENCH_PEAK_KB" 64 || missed=1
done
rm -rf "$work/mtext"
drawing "$work/spline1" spline 100000 || exit 2
drawing "$work/spline2" spline 200000 || exit 2
bench_pair "SPLINE 200,000 points" bash -c "$run_once" _ "$work/spline2" "$mizaro" -- \
  "SPLINE 100,000 points" bash -c "$run_once" _ "$work/spline1" "$mizaro" || exit 2
bench_within "SPLINE 200,000 points" 3 "SPLINE 100,000 points" || missed=1
exit "$missed"
