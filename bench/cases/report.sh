#!/usr/bin/env bash
# The header report (main-menu item 2) through the real binary, headless, on the bench drawing,
# in pairs with wc -l as the floor. The report reads the HEADER section only, so its time is mostly the
# program's start; its memory must stay flat (under 32 MB) whatever the drawing's size.
# Run by bench/run_bench.sh (BENCH_BUILD, BENCH_DRAWING, BENCH_PAIRS, BENCH_LIB).
set -uo pipefail
# shellcheck source=bench/lib.sh
source "$BENCH_LIB"

mizaro=$BENCH_BUILD/mizaro
if [ ! -x "$mizaro" ]; then
  echo "report: $mizaro is not built"
  exit 2
fi

work=$(mktemp -d "$(dirname "$BENCH_DRAWING")/report.XXXXXX") || exit 2
trap 'rm -rf "$work"; rm -f "$BENCH_OUTPUT"' EXIT
mkdir -p "$work/DXF" "$work/OUT"
printf 'DXFPATH=C:\\DXF\\\r\nDXFFILE=*.DXF\r\nPAPER=A3\r\nOUTPATH=C:\\OUT\\\r\nPRINTER=NUL\r\n' \
  >"$work/MIZARO.SET"
ln "$BENCH_DRAWING" "$work/DXF/A.DXF" 2>/dev/null || cp "$BENCH_DRAWING" "$work/DXF/A.DXF" || exit 2
# Item 2; in the selector drive C:, "親", the drawing; the key after the report; then the end item.
echo '2 ENTER DOWN DOWN ENTER ENTER 9 ENTER' >"$work/keys.txt"

# shellcheck disable=SC2016 # $1, $2... are the arguments of bash -c
bench_pair "header report" bash -c 'cd "$1" && exec "$2" --frontend=headless --keys=keys.txt' \
  _ "$work" "$mizaro" -- "wc -l" wc -l "$BENCH_DRAWING" || exit 2
peak=$BENCH_PEAK_KB
if ! grep -q 'A0      A1      A2      A3      A4' "$work/OUT/A.HED" 2>/dev/null; then
  echo "header report: no scale table in the report"
  exit 2
fi
bench_show "header report" "wc -l" "no target: it reads the header only"
bench_peak "header report" "$peak" 32 || exit 1
exit 0
