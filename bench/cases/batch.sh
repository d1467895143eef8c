#!/usr/bin/env bash
# mizaro-batch: a report over 1,000 small drawings against the same work through one headless
# mizaro run per drawing with a key script (target: at least 20 times faster), and the print
# of the corpus to a folder of PDF pages at -j 8 against -j 1 (target: at least 5 times
# faster). The drawings are made here or copied from the corpus; the bench drawing is not used.
# Run by bench/run_bench.sh (BENCH_BUILD, BENCH_LIB, BENCH_ROOT), or on its own:
#   BENCH_BUILD=build-bench BENCH_LIB=bench/lib.sh BENCH_ROOT=. bash bench/cases/batch.sh
# (build-bench configured as run_bench.sh does; the script builds what it runs). Each ratio is
# the median of BENCH_PAIRS (default 5) pairs of runs alternated in one loop.
# BENCH_BATCH_DRAWINGS sets the number of small drawings (default 1000), MIZARO_CORPUS the
# corpus folder.
set -uo pipefail
# shellcheck source=bench/lib.sh
source "$BENCH_LIB"

if ! ninja -C "$BENCH_BUILD" mizaro mizaro-batch >>"$BENCH_BUILD/bench-ninja.log" 2>&1; then
  echo "batch: mizaro-batch did not build (see $BENCH_BUILD/bench-ninja.log)"
  exit 2
fi
mizaro=$BENCH_BUILD/mizaro
batch=$BENCH_BUILD/mizaro-batch
count=${BENCH_BATCH_DRAWINGS:-1000}
corpus=${MIZARO_CORPUS:-$BENCH_ROOT/../shared/corpus}

work=$(mktemp -d "${TMPDIR:-/tmp}/bench-batch.XXXXXX") || exit 2
trap 'rm -rf "$work"; rm -f "$BENCH_OUTPUT"' EXIT
missed=0

# A small drawing: a header and 40 lines.
# shellcheck source=bench/small_drawing.sh
source "$(dirname "$BENCH_LIB")/small_drawing.sh"
small=$work/small.dxf
small_drawing >"$small"
settings='DXFPATH=C:\DXF\\\r\nDXFFILE=*.DXF\r\nPAPER=A3\r\nOUTPATH=C:\OUT\\\r\nPRINTER=NUL\r\n'

# One folder per drawing, as a run of the program needs it: its settings, DXF\A.DXF the only
# drawing (the file selector's third line), OUT\ for the report.
echo "batch: $count small drawings of $(stat -c %s "$small") bytes"
for i in $(seq -w 1 "$count"); do
  mkdir -p "$work/runs/$i/DXF" "$work/runs/$i/OUT"
  cp "$small" "$work/runs/$i/DXF/A.DXF"
  printf '%b' "$settings" >"$work/runs/$i/MIZARO.SET"
done
printf '%b' "$settings" >"$work/MIZARO.SET"
echo '2 ENTER DOWN DOWN ENTER' >"$work/report.key"

# The program once per drawing: the script ends at the report's request for a key (exit 3).
# shellcheck disable=SC2016 # $1, $2... are the arguments of bash -c
bench_pair "report, mizaro-batch (the same drawings)" bash -c '
  cd "$1" && exec "$2" report --quiet runs/*/DXF/A.DXF' _ "$work" "$batch" -- \
  "report, mizaro once per drawing" bash -c '
  for d in "$1"/runs/*/; do
    (cd "$d" && "$2" --keys="$1/report.key" >/dev/null 2>&1)
    [ $? -eq 3 ] || exit 1
  done' _ "$work" "$mizaro" || exit 2
for i in $(seq -w 1 "$count"); do
  if ! cmp -s "$work/runs/$i/OUT/A.HED" "$work/runs/$i/DXF/A.HED"; then
    echo "batch: the reports of drawing $i differ"
    exit 2
  fi
done
bench_faster "report: mizaro-batch" 20 "mizaro once per drawing" || missed=1

# The same drawings in one folder (its targets are folder_of_drawings.sh's).
mkdir -p "$work/one"
for i in $(seq -w 1 "$count"); do cp "$small" "$work/one/D$i.DXF"; done
# shellcheck disable=SC2016 # $1, $2... are the arguments of bash -c
bench_measure "report, mizaro-batch (one folder of them)" bash -c '
  cd "$1" && exec "$2" report --quiet one' _ "$work" "$batch" || exit 2

# The corpus printed to a folder of PDF pages, -j 1 and -j 8.
if [ ! -d "$corpus" ]; then
  echo "batch: no corpus at $corpus; the print case is skipped"
  exit $missed
fi
mkdir -p "$work/corpus"
cp "$corpus"/*.dxf "$work/corpus/" && chmod u+w "$work/corpus"/*.dxf || exit 2
printf 'PAPER=A3\r\nPRINTER=NEC\r\n' >"$work/print.set"
drawings=("$work"/corpus/*.dxf)
echo "batch: ${#drawings[@]} corpus drawings"
# Drawings the hard copy itself refuses (as the menus do) make the status 1.
# shellcheck disable=SC2016 # $1, $2... are the arguments of bash -c
print_run='cd "$1" && rm -rf "pages$3" && "$2" print -j "$3" --settings=print.set --to="pages$3/" \
  --quiet corpus >/dev/null
  [ $? -le 1 ]'
bench_pair "print --to=DIR, -j 8" bash -c "$print_run" _ "$work" "$batch" 8 -- \
  "print --to=DIR, -j 1" bash -c "$print_run" _ "$work" "$batch" 1 || exit 2
if ! diff -r "$work/pages1" "$work/pages8" >/dev/null; then
  echo "batch: -j 1 and -j 8 wrote other files"
  exit 2
fi
bench_faster "print: -j 8" 5 "-j 1" || missed=1
exit $missed
