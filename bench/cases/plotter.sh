#!/usr/bin/env bash
# The hard copy (main-menu item 1) straight to a PDF page through the plot sink
# (--printer=plot:out.pdf), headless, on a generated 10 MB R12 drawing, for both printer kinds,
# beside the same hard copy to a plain file. Target: at least 10 times faster than a CAD
# viewer's DXF-to-PDF command on a drawing of that size (11 s where it was measured), so under 1.1 s;
# memory flat (under 32 MB).
# Run by bench/run_bench.sh (BENCH_BUILD, BENCH_DRAWING, BENCH_RUNS, BENCH_LIB).
set -uo pipefail
# shellcheck source=bench/lib.sh
source "$BENCH_LIB"

mizaro=$BENCH_BUILD/mizaro
gen=$BENCH_BUILD/bench/gen_drawing
for p in "$mizaro" "$gen"; do
  if [ ! -x "$p" ]; then
    echo "plotter: $p is not built"
    exit 2
  fi
done
size_mb=${PLOTTER_BENCH_MB:-10}
target=1.1

work=$(mktemp -d "$(dirname "$BENCH_DRAWING")/plotter.XXXXXX") || exit 2
trap 'rm -rf "$work"; rm -f "$BENCH_OUTPUT"' EXIT
mkdir -p "$work/DXF"
"$gen" "$work/DXF/A.DXF" "$size_mb" >/dev/null || exit 2
# Item 1; in the selector drive C:, "親", the drawing; the key after the end; then the end item.
echo '1 ENTER DOWN DOWN ENTER ENTER 9 ENTER' >"$work/keys.txt"

missed=0
for kind in NEC LIPS; do
  printf 'DXFPATH=C:\\DXF\\\r\nDXFFILE=*.DXF\r\nPAPER=A3\r\nOUTPATH=C:\\DXF\\\r\nPRINTER=%s\r\n' \
    "$kind" >"$work/MIZARO.SET"
  # Every run starts without the files of the one before.
  # shellcheck disable=SC2016 # $1, $2... are the arguments of bash -c
  bench_measure "hard copy to a file ($kind)" bash -c \
    'cd "$1" && rm -f out.prn && exec "$2" --frontend=headless --keys=keys.txt --printer=out.prn' \
    _ "$work" "$mizaro" || exit 2
  # shellcheck disable=SC2016 # $1, $2... are the arguments of bash -c
  bench_measure "hard copy to PDF ($kind)" bash -c \
    'cd "$1" && rm -f out.pdf out.pdf.prn && exec "$2" --frontend=headless --keys=keys.txt --printer=plot:out.pdf' \
    _ "$work" "$mizaro" || exit 2
  seconds=$BENCH_SECONDS
  peak=$BENCH_PEAK_KB
  if ! grep -aq '/Type /Page\b' "$work/out.pdf" 2>/dev/null; then
    echo "plotter: no PDF page from --printer=plot:out.pdf (does mizaro take the plot sink?)"
    exit 2
  fi
  if ! cmp -s "$work/out.prn" "$work/out.pdf.prn"; then
    echo "plotter: the plot sink's raw bytes differ from the plain file's"
    exit 2
  fi
  awk -v k="$kind" -v s="$seconds" -v t="$target" -v m="$size_mb" 'BEGIN {
    printf "hard copy to PDF (%s): %.2f s on %d MB, %.1f x faster than 11 s (target: under %g s) %s\n",
      k, s, m, 11 / s, t, (s < t ? "met" : "MISSED")
    exit !(s < t) }' || missed=1
  bench_peak "hard copy to PDF ($kind)" "$peak" 32 || missed=1
done
exit "$missed"
