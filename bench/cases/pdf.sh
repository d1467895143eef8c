#!/usr/bin/env bash
# The PDF pages, on generated R12 drawings (NEC; PDF_BENCH_MB sets the size of the first, 10 MB),
# every ratio in pairs:
#   - DXF to PDF (mizaro-batch print --to=x.pdf) within 2 times the same hard copy to a printer
#     file (--to=x.prn), and at least 10 times faster than LibreCAD's `librecad dxf2pdf` on the
#     same drawing (a peer for the figure only; skipped when it is not installed);
#   - 16 drawings of 3 MB to one PDF with -j 8 at least 5 times faster than with -j 1;
#   - a page's memory the same however long its stream: mizaro-plot on one job of 50 MB and of
#     400 MB (PDF_BENCH_LONG_MB), peak under 32 MB for both;
#   - 20 hard copies in one run of the program with --printer=plot:x.pdf, each page drawn once,
#     within 25 times 1.
# Run by bench/run_bench.sh (BENCH_BUILD, BENCH_DRAWING, BENCH_PAIRS, BENCH_RUNS, BENCH_LIB).
set -uo pipefail
# shellcheck source=bench/lib.sh
source "$BENCH_LIB"

if ! ninja -C "$BENCH_BUILD" mizaro mizaro-batch mizaro-plot gen_drawing \
  >>"$BENCH_BUILD/bench-ninja.log" 2>&1; then
  echo "pdf: the programs did not build (see $BENCH_BUILD/bench-ninja.log)"
  exit 2
fi
mizaro=$BENCH_BUILD/mizaro
batch=$BENCH_BUILD/mizaro-batch
plot=$BENCH_BUILD/mizaro-plot
gen=$BENCH_BUILD/bench/gen_drawing
size_mb=${PDF_BENCH_MB:-10}
long_mb=${PDF_BENCH_LONG_MB:-400}

work=$(mktemp -d "$(dirname "$BENCH_DRAWING")/pdf.XXXXXX") || exit 2
trap 'rm -rf "$work"; rm -f "$BENCH_OUTPUT"' EXIT
missed=0

mkdir -p "$work/one" "$work/many"
"$gen" "$work/one/A.DXF" "$size_mb" >/dev/null || exit 2
for i in $(seq -w 1 16); do "$gen" "$work/many/D$i.DXF" 3 "$i" >/dev/null || exit 2; done
printf 'PAPER=A3\r\nPRINTER=NEC\r\n' >"$work/MIZARO.SET"

# One drawing: to PDF in pairs with the hard copy to a file, then with the peer.
# shellcheck disable=SC2016 # $1, $2... are the arguments of bash -c
bench_pair "DXF to PDF ($size_mb MB)" bash -c \
  'cd "$1" && exec "$2" print --quiet --to=x.pdf one/A.DXF' _ "$work" "$batch" \
  -- "hard copy to a printer file ($size_mb MB)" bash -c \
  'cd "$1" && rm -f x.prn && exec "$2" print --quiet --to=x.prn one/A.DXF' _ "$work" "$batch" ||
  exit 2
bench_within "DXF to PDF" 2 "the hard copy to a file" || missed=1
bench_peak "DXF to PDF" "$BENCH_PEAK_KB" 32 || missed=1
if command -v librecad >/dev/null 2>&1; then
  # It writes A.pdf beside the drawing; it needs no display with Qt's offscreen platform.
  # shellcheck disable=SC2016 # $1, $2... are the arguments of bash -c
  bench_pair "DXF to PDF ($size_mb MB)" bash -c \
    'cd "$1" && exec "$2" print --quiet --to=x.pdf one/A.DXF' _ "$work" "$batch" \
    -- "librecad dxf2pdf ($size_mb MB)" bash -c \
    'cd "$1/one" && rm -f A.pdf && QT_QPA_PLATFORM=offscreen librecad dxf2pdf A.DXF &&
     [ -s A.pdf ]' _ "$work" || exit 2
  bench_faster "DXF to PDF" 10 "librecad dxf2pdf" || missed=1
else
  echo "pdf: librecad is not installed; the peer is not measured"
fi

# Sixteen drawings to one PDF: each worker draws its page, the run joins them.
# shellcheck disable=SC2016 # $1, $2... are the arguments of bash -c
bench_pair "16 drawings of 3 MB to one PDF, -j 8" bash -c \
  'cd "$1" && exec "$2" print -j 8 --quiet --to=all8.pdf many' _ "$work" "$batch" \
  -- "the same, -j 1" bash -c \
  'cd "$1" && exec "$2" print -j 1 --quiet --to=all1.pdf many' _ "$work" "$batch" || exit 2
if ! cmp -s "$work/all1.pdf" "$work/all8.pdf"; then
  echo "pdf: -j 1 and -j 8 wrote other documents"
  exit 2
fi
bench_faster "one PDF of 16 drawings, -j 8" 5 "-j 1" || missed=1

# One long job: a block of a megabyte of segments and a few circles over and over, as a drawing
# that inserts its blocks without end sends them.
awk 'BEGIN {
  s = 12345
  while (n < 1000000) {
    for (k = 0; k < 4; k++) { s = (s * 1103515245 + 12345) % 2147483648; v[k] = s }
    line = sprintf("PU%d,%d;PD;PA%d,%d;", v[0] % 35000, v[1] % 27500, v[2] % 35000, v[3] % 27500)
    if (++count % 10 == 0) line = line sprintf("CI%d;", v[0] % 500)
    printf "%s", line
    n += length(line)
  } }' >"$work/block.hpgl"
start=$'\x1b''c1'$'\x1c''d240.'$'\x1c''fLC0.'$'\x1c''Y'
end=$'\x1c''Z'$'\x0c\x0d\x1b''c1'
for mb in 50 "$long_mb"; do
  {
    printf '%sIN;IP;SC35000,0,0,27500;' "$start"
    for ((i = 0; i < mb; i++)); do cat "$work/block.hpgl"; done
    printf '%s' "$end"
  } >"$work/long.prn"
  bench_measure "mizaro-plot, one job of $mb MB" "$plot" "$work/long.prn" -o "$work/long.pdf" ||
    exit 2
  bench_peak "a page of a $mb MB stream" "$BENCH_PEAK_KB" 32 || missed=1
done
rm -f "$work/long.prn" "$work/long.pdf"

# Hard copies in one run of the program through the plot sink: each adds its page.
mkdir -p "$work/sink/DXF"
"$gen" "$work/sink/DXF/A.DXF" 2 >/dev/null || exit 2
printf 'DXFPATH=C:\\DXF\\\r\nDXFFILE=*.DXF\r\nPAPER=A3\r\nOUTPATH=C:\\DXF\\\r\nPRINTER=NEC\r\n' \
  >"$work/sink/MIZARO.SET"
# Item 1, the drawing, the key after the end, k times; then the end item.
for k in 1 20; do
  { for ((i = 0; i < k; i++)); do printf '1 ENTER DOWN DOWN ENTER ENTER '; done; echo '9 ENTER'; } \
    >"$work/sink/keys$k.txt"
done
# shellcheck disable=SC2016 # $1, $2... are the arguments of bash -c
copies='cd "$1" && rm -f "x$3.pdf" "x$3.pdf.prn" &&
  exec "$2" --frontend=headless --keys="keys$3.txt" --printer="plot:x$3.pdf"'
bench_pair "20 hard copies to --printer=plot:x.pdf in one run" bash -c "$copies" \
  _ "$work/sink" "$mizaro" 20 -- "1 hard copy" bash -c "$copies" _ "$work/sink" "$mizaro" 1 ||
  exit 2
for k in 1 20; do
  pages=$(grep -ac '/Type /Page$' "$work/sink/x$k.pdf")
  if [ "$pages" -ne "$k" ]; then
    echo "pdf: $pages pages after $k hard copies"
    exit 2
  fi
done
bench_within "20 hard copies to the plot sink" 25 "1" || missed=1
exit "$missed"
