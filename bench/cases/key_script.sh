#!/usr/bin/env bash
# Key scripts of the headless front end at their limit: a script of 16 MiB, one quoted text of
# 16 million keys, runs in bounded memory (peak under 160 MB: the text, and the keys back to back
# in the keyboard); a script without end (/dev/zero) is refused at the limit (exit 2) at once.
# Run by bench/run_bench.sh (BENCH_BUILD, BENCH_DRAWING, BENCH_LIB).
set -uo pipefail
# shellcheck source=bench/lib.sh
source "$BENCH_LIB"

mizaro=$BENCH_BUILD/mizaro
if [ ! -x "$mizaro" ]; then
  echo "key_script: $mizaro is not built"
  exit 2
fi
work=$(mktemp -d "$(dirname "$BENCH_DRAWING")/key_script.XXXXXX") || exit 2
trap 'rm -rf "$work"; rm -f "$BENCH_OUTPUT"' EXIT
mkdir -p "$work/DXF"
printf 'DXFPATH=C:\\DXF\\\r\nDXFFILE=*.DXF\r\nPAPER=A3\r\nOUTPATH=C:\\DXF\\\r\nPRINTER=NUL\r\n' \
  >"$work/MIZARO.SET"
{
  printf '"'
  head -c $((16 * 1024 * 1024 - 3)) /dev/zero | tr '\0' 'a'
  printf '"\n'
} >"$work/big.key"

missed=0
# The main menu takes the keys one by one; the used-up script ends the run with 3.
# shellcheck disable=SC2016 # $1, $2... are the arguments of bash -c
bench_measure "16 MiB key script" bash -c 'cd "$1" && "$2" --keys=big.key; [ $? -eq 3 ]' _ \
  "$work" "$mizaro" || exit 2
bench_peak "16 MiB key script" "$BENCH_PEAK_KB" 160 || missed=1
# shellcheck disable=SC2016 # $1, $2... are the arguments of bash -c
bench_measure "endless key script" bash -c \
  'cd "$1" && "$2" --keys=/dev/zero 2>err.txt; [ $? -eq 2 ] && grep -q "larger than 16 MiB" err.txt' \
  _ "$work" "$mizaro" || exit 2
bench_peak "endless key script" "$BENCH_PEAK_KB" 64 || missed=1
exit "$missed"
