#!/usr/bin/env bash
# The plotter's PNG pages (mizaro-plot): a job of a million long segments across an A3 sheet,
# drawn as PNG at 150 dpi within 8 ns per pixel its strokes cover (length times the pen's width
# and a pixel: every one of those pixels is inked; the PDF of the job, in pairs with it, writes
# only the segments' ends, so their ratio is shown without a target); a job whose plot area would
# make a page of a billion pixels, drawn within the pixel budget (peak under 160 MB); 20,000 tiny
# jobs, of which the first 100 are drawn (100 files).
# Run by bench/run_bench.sh (BENCH_BUILD, BENCH_DRAWING, BENCH_PAIRS, BENCH_RUNS, BENCH_LIB).
set -uo pipefail
# shellcheck source=bench/lib.sh
source "$BENCH_LIB"

if ! ninja -C "$BENCH_BUILD" mizaro-plot >/dev/null 2>&1; then
  echo "plot_png: mizaro-plot did not build"
  exit 2
fi
plot=$BENCH_BUILD/mizaro-plot

work=$(mktemp -d "$(dirname "$BENCH_DRAWING")/plot_png.XXXXXX") || exit 2
trap 'rm -rf "$work"; rm -f "$BENCH_OUTPUT"' EXIT
start=$'\x1b''c1'$'\x1c''d240.'$'\x1c''fLC0.'$'\x1c''Y'
end=$'\x1c''Z'$'\x0c\x0d\x1b''c1'
{
  printf '%sIN;IP;SC35000,0,0,27500;' "$start"
  awk -v covered="$work/covered" 'BEGIN {
    s = 12345
    px = 150 / 2540  # pixels per paper unit
    for (i = 0; i < 1000000; i++) {
      for (k = 0; k < 4; k++) { s = (s * 1103515245 + 12345) % 2147483648; v[k] = s }
      x1 = v[0] % 35000; y1 = v[1] % 27500; x2 = v[2] % 35000; y2 = v[3] % 27500
      printf "PU%d,%d;PD;PA%d,%d;", x1, y1, x2, y2
      length_px += sqrt((x2 - x1) ^ 2 + (y2 - y1) ^ 2) * px
    }
    printf "%.0f\n", length_px * (25 * px + 1) >covered
  }'
  printf '%s' "$end"
} >"$work/long.prn"
printf '%sIN;IP;SC490000,0,0,490000;PU0,0;PD;PA1000,1000;%s' "$start" "$end" >"$work/huge.prn"
for ((i = 0; i < 20000; i++)); do
  printf '%sIN;IP;SC35000,0,0,27500;PU0,0;PD;PA10,10;%s' "$start" "$end"
done >"$work/many.prn"

# mizaro-plot ends with 1 when it has a message (the budget, the page limit): that is a result.
# shellcheck disable=SC2016 # $1, $2... are the arguments of bash -c
run_plot='"$0" "$@"; [ $? -le 1 ]'
missed=0
bench_pair "PNG, 1M long segments" bash -c "$run_plot" "$plot" "$work/long.prn" -o "$work/long.png" \
  -- "PDF, 1M long segments" bash -c "$run_plot" "$plot" "$work/long.prn" -o "$work/long.pdf" ||
  exit 2
bench_show "PNG, 1M long segments" "the PDF"
awk -v p="$BENCH_SECONDS" -v c="$(cat "$work/covered")" 'BEGIN {
  ns = p * 1e9 / c
  printf "PNG, 1M long segments: %.1f ns per pixel of %.2g covered (target: within 8 ns) %s\n",
    ns, c, (ns <= 8 ? "met" : "MISSED")
  exit !(ns <= 8) }' || missed=1
bench_peak "PNG, 1M long segments" "$BENCH_PEAK_KB" 32 || missed=1

bench_measure "PNG, a page of 31831 x 31831 pixels asked" bash -c "$run_plot" "$plot" "$work/huge.prn" -o "$work/huge.png" || exit 2
sed 's/^/  /' "$BENCH_OUTPUT"
bench_peak "PNG within the pixel budget" "$BENCH_PEAK_KB" 160 || missed=1

bench_measure "PNG, 20,000 tiny jobs" bash -c "$run_plot" "$plot" "$work/many.prn" -o "$work/many.png" || exit 2
files=$(find "$work" -name 'many*.png' | wc -l)
echo "PNG, 20,000 tiny jobs: $files files (target: 100) $([ "$files" -eq 100 ] && echo met || echo MISSED)"
[ "$files" -eq 100 ] || missed=1
exit "$missed"
