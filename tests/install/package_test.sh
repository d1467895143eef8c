#!/usr/bin/env bash
# "cpack -G DEB" of the build: a Debian package holding the programs, their manual pages
# (compressed), the README of the installation, the sample settings and the copyright under
# /usr, depending on the shared libraries the programs use, on the font the texts are drawn
# with and, with the window front end, on the package of its font. Exit code 77 (a skip)
# without dpkg-deb.
#   package_test.sh BUILD SOURCE PROGRAM...
set -euo pipefail
build=$1 source=$2
shift 2
programs=("$@")
if ! command -v dpkg-deb >/dev/null || ! command -v dpkg-shlibdeps >/dev/null; then
  echo "dpkg-deb and dpkg-shlibdeps (dpkg-dev) are needed"
  exit 77
fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() {
  echo "package test: $*" >&2
  exit 1
}

(cd "$tmp" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$tmp/out") >"$tmp/cpack.log" ||
  {
    cat "$tmp/cpack.log" >&2
    fail "cpack failed"
  }
deb=$(ls "$tmp"/out/mizaro_*.deb)
files=$(dpkg-deb -c "$deb" | awk '{print $NF}')
want=(./usr/share/doc/mizaro/{README.md,MIZARO.SET,copyright})
for p in "${programs[@]}"; do want+=("./usr/bin/$p"); done
for page in "$source"/man/*.1.in; do want+=("./usr/share/man/man1/$(basename "$page" .in).gz"); done
for f in "${want[@]}"; do
  grep -qxF "$f" <<<"$files" || fail "$f is not in the package"
done

depends=$(dpkg-deb -f "$deb" Depends)
version=$("$build/mizaro" --version)
need=(libc6 libstdc++6 libpng16-16 libcairo2 libfreetype6 fonts-ipaexfont-gothic)
if grep -q '^front ends:.* sdl' <<<"$version"; then need+=(libsdl2-2.0-0 unifont); fi
if grep -q '^front ends:.* tty' <<<"$version"; then need+=(libncursesw6); fi
names=$(tr ',' '\n' <<<"$depends" | sed 's/^ *//; s/ .*//')  # one package name a line
for d in "${need[@]}"; do
  grep -qxF "$d" <<<"$names" || fail "no dependency on $d: $depends"
done
echo "$(basename "$deb"): Depends: $depends"
