#!/usr/bin/env bash
# Installs what the build needs when it is missing, builds the program in build-demo/ and runs
# it on a copy of demo/ (drive C:, with MIZARO.SET and sample drawings in C:\DXF\).
# With an interactive front end in the build and a display or a terminal, the program opens
# there; otherwise it runs headless with demo/DEMO.KEY and prints the screen it ends on.
# Further arguments go to the program (say --frontend=tty).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh

# shellcheck disable=SC2046
ensure_packages $(build_packages)
cmake -S . -B build-demo -G Ninja -DBUILD_TESTING=OFF -DCMAKE_BUILD_TYPE=Release >/dev/null
ninja -C build-demo mizaro

run=build-demo/demo-run
rm -rf "$run"
cp -r demo "$run"
bin="$PWD/build-demo/mizaro"
cd "$run"

interactive=no
frontends=$("$bin" --version | sed -n 's/^front ends: //p')
case " $frontends " in
  *" sdl "*) [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && interactive=yes ;;
esac
case " $frontends " in
  *" tty "*) [ -t 0 ] && [ -t 1 ] && interactive=yes ;;
esac
for a in "$@"; do
  case "$a" in --frontend=headless | --keys=*) interactive=no ;; --frontend=*) interactive=yes ;; esac
done

if [ "$interactive" = yes ]; then
  exec "$bin" "$@"
fi
status=0
"$bin" --frontend=headless --keys=DEMO.KEY --dump-screen=screen.txt --dump-plane=plane.png "$@" ||
  status=$?
if [ -f screen.txt ]; then
  cat screen.txt
fi
echo "mizaro ended with status $status (3: the demo script is used up); the run is in $run"
[ "$status" -eq 0 ] || [ "$status" -eq 3 ]
