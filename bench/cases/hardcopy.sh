#!/usr/bin/env bash
# The hard copy (main-menu item 1) through the real binary, headless, on the three bench drawings
# (the mixes "plan", "solids" and "arcs"), each in pairs with wc -l of the same file: it reads the
# drawing twice (the data check, then the walk) and draws every entity. With the printer "NUL"
# within 20 times wc -l, with "NEC" into a file sink within 25 times; memory flat (under 32 MB).
# Run by bench/run_bench.sh (BENCH_BUILD, BENCH_DRAWING, BENCH_SOLIDS_DRAWING,
# BENCH_ARCS_DRAWING, BENCH_PAIRS, BENCH_LIB).
set -uo pipefail
# shellcheck source=bench/lib.sh
source "$BENCH_LIB"

mizaro=$BENCH_BUILD/mizaro
if [ ! -x "$mizaro" ]; then
  echo "hardcopy: $mizaro is not built"
  exit 2
fi

work=$(mktemp -d "$(dirname "$BENCH_DRAWING")/hardcopy.XXXXXX") || exit 2
trap 'rm -rf "$work"; rm -f "$BENCH_OUTPUT"' EXIT
mkdir -p "$work/DXF"
# Item 1; in the selector drive C:, "親", the drawing; the key after the drawing; the end item.
echo '1 ENTER DOWN DOWN ENTER ENTER 9 ENTER' >"$work/keys.txt"

settings() {
  printf 'DXFPATH=C:\\DXF\\\r\nDXFFILE=*.DXF\r\nPAPER=A3\r\nOUTPATH=C:\\DXF\\\r\nPRINTER=%s\r\n' \
    "$1" >"$work/MIZARO.SET"
}

# One run: the printer file of the run before is removed first (the sink appends).
# shellcheck disable=SC2016 # $1, $2... are the arguments of bash -c
run_once='cd "$1" && rm -f PRINTER.OUT && exec "$2" --frontend=headless --keys=keys.txt --printer=PRINTER.OUT'

missed=0
summary=()
for mix in plan solids arcs; do
  drawing=$(bench_mix_drawing "$mix")
  if [ ! -f "$drawing" ]; then
    echo "hardcopy: no drawing of the mix $mix"
    exit 2
  fi
  rm -f "$work/DXF/A.DXF"
  ln "$drawing" "$work/DXF/A.DXF" 2>/dev/null || cp "$drawing" "$work/DXF/A.DXF" || exit 2

  settings NUL
  bench_pair "hard copy NUL ($mix)" bash -c "$run_once" _ "$work" "$mizaro" -- \
    "wc -l ($mix)" wc -l "$drawing" || exit 2
  nul_seconds=$BENCH_SECONDS nul_peak=$BENCH_PEAK_KB nul_ratio=$BENCH_RATIO wc_seconds=$BENCH_SECONDS_B
  if [ -s "$work/PRINTER.OUT" ]; then
    echo "hard copy NUL ($mix): the printer received bytes"
    exit 2
  fi
  bench_within "hard copy NUL ($mix)" 20 "wc -l" || missed=1
  bench_peak "hard copy NUL ($mix)" "$nul_peak" 32 || missed=1

  settings NEC
  bench_pair "hard copy NEC ($mix)" bash -c "$run_once" _ "$work" "$mizaro" -- \
    "wc -l ($mix)" wc -l "$drawing" || exit 2
  nec_seconds=$BENCH_SECONDS nec_peak=$BENCH_PEAK_KB nec_ratio=$BENCH_RATIO
  # The job start and the job end must both be in the stream.
  if ! head -c 64 "$work/PRINTER.OUT" | grep -aq 'IN;IP;SC35000,0,0,27500;' ||
    [ "$(tail -c 7 "$work/PRINTER.OUT" | od -An -tx1 | tr -d ' \n')" != "1c5a0c0d1b6331" ]; then
    echo "hard copy NEC ($mix): no job start or no job end in the printer stream"
    exit 2
  fi
  awk -v b="$(stat -c %s "$work/PRINTER.OUT")" -v m="$mix" \
    'BEGIN { printf "hard copy NEC (%s): %.0f MB sent\n", m, b / 1e6 }'
  bench_within "hard copy NEC ($mix)" 25 "wc -l" || missed=1
  bench_peak "hard copy NEC ($mix)" "$nec_peak" 32 || missed=1
  summary+=("$(awk -v m="$mix" -v w="$wc_seconds" -v n="$nul_seconds" -v e="$nec_seconds" \
    -v rn="$nul_ratio" -v re="$nec_ratio" -v pn="$nul_peak" -v pe="$nec_peak" 'BEGIN {
      printf "%-8s %8.3f s %8.3f s %6.1f x %8.3f s %6.1f x %7.1f MB", m, w, n, rn, e, re,
        (pn > pe ? pn : pe) / 1024 }')")
done

echo "hard copy side by side, medians (ratios: of the pairs; targets: NUL within 20 x, NEC within 25 x wc -l, under 32 MB):"
echo "mix         wc -l        NUL    ratio        NEC    ratio      peak"
printf '%s\n' "${summary[@]}"
exit "$missed"
