#!/usr/bin/env bash
# Installs what the build needs when it is missing, builds the programs in build-demo/ and runs
# mizaro on a copy of demo/ (drive C:, with MIZARO.SET and sample drawings in C:\DXF\), with the
# virtual plotter as its printer: a hard copy becomes a page of build-demo/demo-run/hardcopy.pdf.
# With an interactive front end in the build and a display or a terminal, the program opens
# there; otherwise (or when none of them can start) it runs headless with demo/DEMO.KEY: a hard
# copy and the header report of a sample drawing. At the end the script says where the page,
# the plane's picture and the report are. Further arguments go to the program (say
# --frontend=tty).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh

# shellcheck disable=SC2046
ensure_packages $(build_packages)
cmake -S . -B build-demo -G Ninja -DBUILD_TESTING=OFF -DCMAKE_BUILD_TYPE=Release >/dev/null
ninja -C build-demo programs
echo "programs: build-demo/mizaro (the program), build-demo/mizaro-plot (the virtual plotter)"

top=$PWD
run=build-demo/demo-run
rm -rf "$run"
cp -r demo "$run"
bin="$top/build-demo/mizaro"
page="$top/$run/hardcopy.pdf"
cd "$run"

# What the run left, by path.
report() {
  if [ -f "$page" ]; then
    echo "hard copy, drawn by the virtual plotter: $page (printer bytes: $page.prn)"
  else
    echo "no hard copy was printed (it would be drawn as $page)"
  fi
  if [ -f hardcopy.png ]; then
    echo "the graphics plane of the hard copy: $top/$run/hardcopy.png"
  fi
  local hed
  for hed in OUT/*.HED; do
    [ -f "$hed" ] && echo "header report: $top/$run/$hed"
  done
  return 0
}

interactive=no
frontends=$("$bin" --version | sed -n 's/^front ends: //p')
case " $frontends " in
  *" sdl "*) [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && interactive=yes ;;
esac
case " $frontends " in
  *" tty "*) [ -t 0 ] && [ -t 1 ] && interactive=yes ;;
esac
chosen=no
for a in "$@"; do
  case "$a" in
    --frontend=headless | --keys=*) interactive=no ;;
    --frontend=*) interactive=yes chosen=yes ;;
  esac
done

status=0
if [ "$interactive" = yes ]; then
  "$bin" --printer="plot:$page" "$@" || status=$?
  # Exit code 2 without a front end asked for: none could start here (the program said why).
  if [ "$status" -ne 2 ] || [ "$chosen" = yes ] || [ $# -gt 0 ]; then
    report
    exit "$status"
  fi
  echo "no interactive front end could start: the demo runs headless with DEMO.KEY"
  status=0
fi
"$bin" --frontend=headless --keys=DEMO.KEY --printer="plot:$page" --dump-screen=screen.txt "$@" ||
  status=$?
if [ -f screen.txt ]; then
  cat screen.txt
fi
echo "mizaro ended with status $status (3: the demo script is used up); the run is in $run"
report
[ "$status" -eq 0 ] || [ "$status" -eq 3 ]
