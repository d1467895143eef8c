#!/usr/bin/env bash
# The auto-fix (main-menu item 3) in both modes through the real binary, headless, on the bench
# drawing, in pairs with cp of the same file: mode 1 within 6 times cp, mode 2 (which reads the
# drawing twice) within 8 times; memory flat (under 32 MB) in both.
# Run by bench/run_bench.sh (BENCH_BUILD, BENCH_DRAWING, BENCH_PAIRS, BENCH_LIB).
set -uo pipefail
# shellcheck source=bench/lib.sh
source "$BENCH_LIB"

mizaro=$BENCH_BUILD/mizaro
if [ ! -x "$mizaro" ]; then
  echo "autofix: $mizaro is not built"
  exit 2
fi

work=$(mktemp -d "$(dirname "$BENCH_DRAWING")/autofix.XXXXXX") || exit 2
trap 'rm -rf "$work"; rm -f "$BENCH_OUTPUT"' EXIT

# Every timed run gets a folder of its own, made beforehand: the job moves the drawing to ".ORG"
# and writes a new one, and removing 200 MB must not be timed. The auto-fix runs in fix.N, cp in
# cp.N.
prepare() {
  rm -rf "$work"/fix.* "$work"/cp.*
  local i d
  for ((i = 0; i < BENCH_PAIRS; i++)); do
    for d in "$work/fix.$i" "$work/cp.$i"; do
      mkdir -p "$d/DXF" "$d/OUT"
      printf 'DXFPATH=C:\\DXF\\\r\nDXFFILE=*.DXF\r\nPAPER=A3\r\nOUTPATH=C:\\OUT\\\r\nPRINTER=NUL\r\n' \
        >"$d/MIZARO.SET"
      ln "$BENCH_DRAWING" "$d/DXF/A.DXF" 2>/dev/null || cp "$BENCH_DRAWING" "$d/DXF/A.DXF" || return 1
    done
  done
}
cat >"$work/next.sh" <<'NEXT'
# Runs the command in the first folder WORK/PREFIX.N not used yet: next.sh PREFIX COMMAND...
prefix=$1
shift
for d in "$WORK/$prefix".*; do
  [ -e "$d/used" ] && continue
  touch "$d/used"
  cd "$d" && exec "$@"
done
exit 9
NEXT
export WORK=$work

# Every used folder holds the drawing as ".ORG" and a corrected drawing of about its size.
check() {
  local label=$1 d size
  size=$(stat -c %s "$BENCH_DRAWING")
  for d in "$work"/fix.*; do
    [ -e "$d/used" ] || continue
    if [ ! -f "$d/DXF/A.ORG" ] || [ ! -f "$d/OUT/A.DXF" ] ||
      [ "$(stat -c %s "$d/OUT/A.DXF")" -lt $((size / 2)) ]; then
      echo "$label: no corrected drawing in $d"
      find "$d" -maxdepth 2 -printf '%M %10s %p\n' | head -20
      return 1
    fi
  done
}

missed=0
for mode in 1 2; do
  # Item 3, the mode, the drawing in the selector; back in the main menu the end item.
  echo "3 ENTER $mode ENTER DOWN DOWN ENTER 9 ENTER" >"$work/keys$mode.txt"
  prepare || exit 2
  bench_pair "auto-fix mode $mode" bash "$work/next.sh" fix "$mizaro" --frontend=headless \
    "--keys=$work/keys$mode.txt" -- "cp" bash "$work/next.sh" cp cp DXF/A.DXF OUT/A.DXF || exit 2
  check "auto-fix mode $mode" || exit 2
  limit=$((mode == 1 ? 6 : 8))
  bench_within "auto-fix mode $mode" "$limit" cp || missed=1
  bench_peak "auto-fix mode $mode" "$BENCH_PEAK_KB" 32 || missed=1
done
rm -rf "$work"/fix.* "$work"/cp.*
exit "$missed"
