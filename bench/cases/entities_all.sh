#!/usr/bin/env bash
# ENTITIES=ALL on the bench drawing, in pairs with the same job without it: the data check
# (bench_all against bench_scan) and the hard copy through the real binary, headless, with the
# printer "NUL" and with "NEC" into a file. Targets: the data check and the hard copy (whose
# texts ALL draws as characters) within 1.5 times their time without ALL; memory flat (under
# 32 MB); the bytes NEC is sent with ALL and without are printed beside. Then the INSERT-heavy
# drawing of gen_inserts (100,000 INSERTs of a block of two INSERTs of a 50-entity block: ten
# million block entities drawn two levels down):
# the data check and both hard copies with their times and peak memory (memory under 32 MB; the
# times have no target). Between them, the fills (see below).
# Run by bench/run_bench.sh (BENCH_BUILD, BENCH_DRAWING, BENCH_SOLIDS_DRAWING, BENCH_ARCS_DRAWING,
# BENCH_SIZE_MB, BENCH_PAIRS, BENCH_RUNS, BENCH_LIB).
set -uo pipefail
# shellcheck source=bench/lib.sh
source "$BENCH_LIB"

mizaro=$BENCH_BUILD/mizaro
if [ ! -x "$mizaro" ]; then
  echo "entities_all: $mizaro is not built"
  exit 2
fi
ninja -C "$BENCH_BUILD" gen_inserts gen_drawing bench_all bench_scan >/dev/null 2>&1 || {
  echo "entities_all: gen_inserts, gen_drawing, bench_all or bench_scan did not build"
  exit 2
}
gen=$BENCH_BUILD/bench/gen_inserts
inserts=${ENTITIES_ALL_INSERTS:-100000}

work=$(mktemp -d "$(dirname "$BENCH_DRAWING")/entities_all.XXXXXX") || exit 2
trap 'rm -rf "$work"; rm -f "$BENCH_OUTPUT"' EXIT
mkdir -p "$work/DXF"
ln "$BENCH_DRAWING" "$work/DXF/A.DXF" 2>/dev/null || cp "$BENCH_DRAWING" "$work/DXF/A.DXF" || exit 2
# Item 1; in the selector drive C:, "親", the drawing; the key after the drawing; the end item.
echo '1 ENTER DOWN DOWN ENTER ENTER 9 ENTER' >"$work/keys.txt"

settings() {  # FOLDER PRINTER ENTITIES
  printf 'DXFPATH=C:\\DXF\\\r\nDXFFILE=*.DXF\r\nPAPER=A3\r\nOUTPATH=C:\\DXF\\\r\nPRINTER=%s\r\nENTITIES=%s\r\n' \
    "$2" "$3" >"$1/MIZARO.SET"
}
# One run in its own folder, with its settings (PRINTER, ENTITIES): the two halves of a pair
# keep apart.
# shellcheck disable=SC2016 # $1, $2... are the arguments of bash -c
run_once='cd "$1" && rm -f PRINTER.OUT && exec "$2" --frontend=headless --keys=keys.txt --printer=PRINTER.OUT'
for d in plain all; do
  mkdir -p "$work/$d/DXF"
  ln "$BENCH_DRAWING" "$work/$d/DXF/A.DXF" 2>/dev/null ||
    cp "$BENCH_DRAWING" "$work/$d/DXF/A.DXF" || exit 2
  cp "$work/keys.txt" "$work/$d/keys.txt"
done

missed=0

bench_pair "data check ALL" "$BENCH_BUILD/bench/bench_all" "$BENCH_DRAWING" -- \
  "data check" "$BENCH_BUILD/bench/bench_scan" "$BENCH_DRAWING" || exit 2
bench_within "data check ALL" 1.5 "without ALL" || missed=1
bench_peak "data check ALL" "$BENCH_PEAK_KB" 32 || missed=1

for printer in NUL NEC; do
  settings "$work/all" "$printer" ALL
  settings "$work/plain" "$printer" ""
  bench_pair "hard copy $printer ALL" bash -c "$run_once" _ "$work/all" "$mizaro" -- \
    "hard copy $printer" bash -c "$run_once" _ "$work/plain" "$mizaro" || exit 2
  bench_within "hard copy $printer ALL" 1.5 "without ALL" || missed=1
  bench_peak "hard copy $printer ALL" "$BENCH_PEAK_KB" 32 || missed=1
  if [ "$printer" = NEC ]; then
    awk -v a="$(stat -c %s "$work/all/PRINTER.OUT")" -v b="$(stat -c %s "$work/plain/PRINTER.OUT")" \
      'BEGIN { printf "hard copy NEC ALL: %.0f MB sent, %.0f MB without ALL (%.2f x)\n", a / 1e6, b / 1e6, a / b }'
  fi
done
rm -rf "$work/plain" "$work/all"

echo "-- fills"
# The hard copy NEC with ALL of the solids and the arcs drawings (whose SOLIDs and TRACEs, bow-ties
# among them, ALL prints as pen strokes) and of a drawing of the mix "fills" (polylines with
# widths, solid and patterned hatches, SOLIDs and TRACEs beside lines and texts) as large as the
# plan drawing, each in pairs with the plan drawing's: within 1.5 times; memory under 32 MB.
for d in plan solids arcs fills; do
  mkdir -p "$work/$d/DXF"
  cp "$work/keys.txt" "$work/$d/keys.txt"
  settings "$work/$d" NEC ALL
done
for d in plan solids arcs; do
  drawing=$(bench_mix_drawing "$d")
  ln "$drawing" "$work/$d/DXF/A.DXF" 2>/dev/null || cp "$drawing" "$work/$d/DXF/A.DXF" || exit 2
done
"$BENCH_BUILD/bench/gen_drawing" "$work/fills/DXF/A.DXF" "$BENCH_SIZE_MB" --mix=fills >/dev/null ||
  exit 2
for d in solids arcs fills; do
  bench_pair "$d: hard copy NEC ALL" bash -c "$run_once" _ "$work/$d" "$mizaro" -- \
    "plan: hard copy NEC ALL" bash -c "$run_once" _ "$work/plan" "$mizaro" || exit 2
  bench_within "$d: hard copy NEC ALL" 1.5 "the plan drawing's" || missed=1
  bench_peak "$d: hard copy NEC ALL" "$BENCH_PEAK_KB" 32 || missed=1
  awk -v b="$(stat -c %s "$work/$d/PRINTER.OUT")" -v p="$(stat -c %s "$work/plan/PRINTER.OUT")" \
    -v d="$d" 'BEGIN { printf "%s: hard copy NEC ALL: %.0f MB sent (the plan drawing: %.0f MB)\n", d, b / 1e6, p / 1e6 }'
done
rm -rf "$work/plan" "$work/solids" "$work/arcs" "$work/fills"

echo "-- INSERT-heavy drawing"
"$gen" "$work/DXF/A.DXF.NEW" "$inserts" || exit 2
rm -f "$work/DXF/A.DXF"
mv "$work/DXF/A.DXF.NEW" "$work/DXF/A.DXF"
awk -v b="$(stat -c %s "$work/DXF/A.DXF")" 'BEGIN { printf "insert drawing: %.1f MB\n", b / 1e6 }'
bench_measure "inserts: data check ALL" "$BENCH_BUILD/bench/bench_all" "$work/DXF/A.DXF" || exit 2
sed 's/^/  /' "$BENCH_OUTPUT"
bench_peak "inserts: data check ALL" "$BENCH_PEAK_KB" 32 || missed=1
for printer in NUL NEC; do
  settings "$work" "$printer" ALL
  bench_measure "inserts: hard copy $printer ALL" bash -c "$run_once" _ "$work" "$mizaro" || exit 2
  bench_peak "inserts: hard copy $printer ALL" "$BENCH_PEAK_KB" 32 || missed=1
  if [ "$printer" = NEC ]; then
    awk -v b="$(stat -c %s "$work/PRINTER.OUT")" 'BEGIN { printf "inserts: hard copy NEC ALL: %.0f MB sent\n", b / 1e6 }'
  fi
done
exit "$missed"
