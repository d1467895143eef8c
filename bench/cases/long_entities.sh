#!/usr/bin/env bash
# One long entity with ENTITIES=ALL, the hard copy "NEC" through the real binary, headless, its
# printer bytes to /dev/null (gen_long): an MTEXT of 1 and 10 MB of words wrapping at a box
# width of 100, of 10 MB with a box width of 1e-300 (a word a line), of 10 MB of "\P"; a SPLINE
# of 100,000 and 200,000 control points. Targets: every MTEXT under 64 MB (a text is laid out
# and sent line by line; the drawing's own bytes of the text are held, in its record and joined);
# the SPLINE of twice the points within 2.5 times the time (linear). Run by bench/run_bench.sh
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
mkdir -p "$work/DXF"
printf 'DXFPATH=C:\\DXF\\\r\nDXFFILE=*.DXF\r\nPAPER=A3\r\nOUTPATH=C:\\DXF\\\r\nPRINTER=NEC\r\nENTITIES=ALL\r\n' \
  >"$work/MIZARO.SET"
# Item 1; in the selector drive C:, "親", the drawing; the key after the drawing; the end item.
echo '1 ENTER DOWN DOWN ENTER ENTER 9 ENTER' >"$work/keys.txt"
# shellcheck disable=SC2016 # $1, $2... are the arguments of bash -c
run_once='cd "$1" && exec "$2" --frontend=headless --keys=keys.txt --printer=/dev/null'

# hard_copy LABEL KIND SIZE: the drawing made, then its hard copy measured.
hard_copy() {
  "$BENCH_BUILD/bench/gen_long" "$work/DXF/A.DXF" "$2" "$3" || return 2
  bench_measure "$1" bash -c "$run_once" _ "$work" "$mizaro"
}

missed=0
hard_copy "MTEXT 1 MB, box width 100" words 1000000 || exit 2
bench_peak "MTEXT 1 MB, box width 100" "$BENCH_PEAK_KB" 64 || missed=1
for kind in words narrow paragraphs; do
  label="MTEXT 10 MB, $kind"
  hard_copy "$label" "$kind" 10000000 || exit 2
  bench_peak "$label" "$BENCH_PEAK_KB" 64 || missed=1
done
hard_copy "SPLINE 100,000 points" spline 100000 || exit 2
base=$BENCH_SECONDS
hard_copy "SPLINE 200,000 points" spline 200000 || exit 2
awk -v a="$base" -v b="$BENCH_SECONDS" 'BEGIN {
  r = b / a
  printf "SPLINE 200,000 points: %.2f x the time of 100,000 (target: within 2.5 x) %s\n", r,
    (r <= 2.5 ? "met" : "MISSED")
  exit !(r <= 2.5)
}' || missed=1
exit "$missed"
