#!/usr/bin/env bash
# What the hard copy draws and sends on the bench drawings, byte for byte as recorded in
# bench/digests/<SIZE_MB>MB.txt: for each mix and each printer kind ("NUL", "NEC", "LIPS") the
# printer stream, the screen, its colours and the plane when the job waits for its last key.
# The recorded digests come from the program before its hard copy was made faster; a change
# that is meant to alter the output records them anew with BENCH_DIGESTS_UPDATE=1 (and says
# why). A size without a recorded file is reported and not checked.
# Run by bench/run_bench.sh (BENCH_BUILD, BENCH_DRAWING, BENCH_SOLIDS_DRAWING,
# BENCH_ARCS_DRAWING, BENCH_SIZE_MB, BENCH_ROOT, BENCH_LIB).
set -uo pipefail
# shellcheck source=bench/lib.sh
source "$BENCH_LIB"

mizaro=$BENCH_BUILD/mizaro
pixels=$BENCH_BUILD/bench/plane_pixels
for p in "$mizaro" "$pixels"; do
  if [ ! -x "$p" ]; then
    echo "identity: $p is not built"
    exit 2
  fi
done
recorded=$BENCH_ROOT/bench/digests/${BENCH_SIZE_MB}MB.txt
update=${BENCH_DIGESTS_UPDATE:-0}
if [ "$update" != 1 ] && [ ! -f "$recorded" ]; then
  echo "identity: not checked: no digests recorded for $BENCH_SIZE_MB MB ($recorded)"
  exit 0
fi

work=$(mktemp -d "$(dirname "$BENCH_DRAWING")/identity.XXXXXX") || exit 2
trap 'rm -rf "$work"; rm -f "$BENCH_OUTPUT"' EXIT
mkdir -p "$work/DXF"
# Item 1; in the selector drive C:, "親", the drawing; the script ends at the key after the
# drawing, so the dumps show the finished job (exit code 3).
echo '1 ENTER DOWN DOWN ENTER' >"$work/keys.txt"

digest() { sha256sum | cut -c1-64; }

current=$work/digests.txt
for mix in plan solids arcs; do
  drawing=$(bench_mix_drawing "$mix")
  if [ ! -f "$drawing" ]; then
    echo "identity: no drawing of the mix $mix"
    exit 2
  fi
  rm -f "$work/DXF/A.DXF"
  ln "$drawing" "$work/DXF/A.DXF" 2>/dev/null || cp "$drawing" "$work/DXF/A.DXF" || exit 2
  for kind in NUL NEC LIPS; do
    printf 'DXFPATH=C:\\DXF\\\r\nDXFFILE=*.DXF\r\nPAPER=A3\r\nOUTPATH=C:\\DXF\\\r\nPRINTER=%s\r\n' \
      "$kind" >"$work/MIZARO.SET"
    rm -f "$work"/PRINTER.OUT "$work"/screen.txt "$work"/attrs.txt "$work"/plane.png
    (cd "$work" && "$mizaro" --frontend=headless --keys=keys.txt --printer=PRINTER.OUT \
      --dump-screen=screen.txt --dump-attrs=attrs.txt --dump-plane=plane.png >/dev/null 2>&1)
    status=$?
    if [ "$status" -ne 3 ]; then
      echo "identity: the hard copy ($mix, $kind) ended with $status, not at the key script's end"
      exit 2
    fi
    touch "$work/PRINTER.OUT"
    {
      echo "$mix $kind printer $(digest <"$work/PRINTER.OUT")"
      echo "$mix $kind screen $(digest <"$work/screen.txt")"
      echo "$mix $kind attrs $(digest <"$work/attrs.txt")"
      echo "$mix $kind plane $("$pixels" "$work/plane.png" | digest)"
    } >>"$current"
  done
done

if [ "$update" = 1 ]; then
  mkdir -p "$(dirname "$recorded")"
  cp "$current" "$recorded"
  echo "identity: digests recorded in $recorded"
  exit 0
fi
if diff -u "$recorded" "$current" >"$work/diff.txt"; then
  echo "identity: printer streams, screens and planes as recorded ($(wc -l <"$current") digests)"
  exit 0
fi
echo "identity: outputs differ from $recorded:"
sed 's/^/  /' "$work/diff.txt"
exit 1
