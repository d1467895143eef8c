#!/usr/bin/env bash
# "cmake --install" of the build into a temporary prefix, and the programs run from there: the
# programs, their manual pages, the README of the installation, the sample settings and the
# copyright installed; no path of the build tree in the way the programs find their libraries;
# --version, the line on missing settings naming the installed sample, the sample as settings
# that work, a headless hard copy through the virtual plotter and the plotter itself from the
# prefix; a text drawn as characters with ENTITIES=ALL (the glyph font found); the window
# front end finding its font.
#   install_test.sh BUILD SOURCE PROGRAM...
set -euo pipefail
build=$1 source=$2
shift 2
programs=("$@")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
prefix=$tmp/prefix
fail() {
  echo "install test: $*" >&2
  exit 1
}

cmake --install "$build" --prefix "$prefix" >"$tmp/install.log" || {
  cat "$tmp/install.log" >&2
  fail "cmake --install failed"
}
for p in "${programs[@]}"; do
  [ -x "$prefix/bin/$p" ] || fail "bin/$p is not installed"
  if readelf -d "$prefix/bin/$p" | grep -E 'R(UN)?PATH' | grep -qF "$build"; then
    fail "bin/$p looks for libraries in the build tree"
  fi
done
# The README as users of the installation read it: none of the parts for developers (the
# build, the tests, the sources' folders), none of the comments marking them.
readme=$prefix/share/doc/mizaro/README.md
[ -s "$readme" ] || fail "share/doc/mizaro/README.md is not installed"
grep -q '^## One command for many drawings: mizaro-batch' "$readme" ||
  fail "the installed README lacks the section of mizaro-batch"
if grep -nE 'scripts/|build-demo|build-test|<!--|-->|^## Folders' "$readme"; then
  fail "the installed README speaks of what an installed user does not have (above)"
fi
for f in MIZARO.SET copyright; do
  [ -s "$prefix/share/doc/mizaro/$f" ] || fail "share/doc/mizaro/$f is not installed"
done

version=$("$prefix/bin/mizaro" --version)
[ "$(head -1 <<<"$version")" = "mizaro 1.04" ] || fail "--version says: $version"
[ "$("$prefix/bin/mizaro-batch" --version)" = "mizaro-batch 1.04" ] || fail "mizaro-batch --version"
# Each manual page is its man/NAME.1.in with the version the programs give, compressed.
for source_page in "$source"/man/*.1.in; do
  page=$(basename "$source_page" .in)
  sed 's/@PROJECT_VERSION@/1.04/' "$source_page" |
    cmp -s - <(gzip -dc "$prefix/share/man/man1/$page.gz") ||
    fail "share/man/man1/$page.gz is not installed as man/$page.in with the version"
done

# In a folder without settings the program says on standard error what is missing and where
# the sample is; the sample, copied there with the folders it names, is settings that work.
empty=$tmp/empty
mkdir -p "$empty"
echo 'ENTER' >"$empty/keys.txt"
(cd "$empty" && "$prefix/bin/mizaro" --keys=keys.txt 2>err.txt) || true
grep -qF "mizaro: MIZARO.SET in $empty: DXFPATH, DXFFILE, PAPER and OUTPATH are missing; a sample settings file with comments: $prefix/share/doc/mizaro/MIZARO.SET" \
  "$empty/err.txt" || fail "no line on the missing settings: $(cat "$empty/err.txt")"
sample=$tmp/sample
mkdir -p "$sample/DXF" "$sample/OUT"
cp "$prefix/share/doc/mizaro/MIZARO.SET" "$sample/MIZARO.SET"
cp "$source/demo/DXF/"*.DXF "$sample/DXF/"
echo '2 ENTER DOWN DOWN ENTER' >"$sample/keys.txt"
status=0
(cd "$sample" && "$prefix/bin/mizaro" --keys=keys.txt 2>err.txt) || status=$?
[ "$status" -eq 3 ] || fail "the report with the sample settings ended with $status"
ls "$sample/OUT/"*.HED >/dev/null 2>&1 || fail "no report with the sample settings"

# The demo's hard copy and report, headless, in a folder outside both trees.
work=$tmp/work
cp -r "$source/demo" "$work"
cd "$work"
status=0
"$prefix/bin/mizaro" --keys=DEMO.KEY --printer=plot:"$work/page.pdf" --dump-screen=screen.txt \
  2>err.txt || status=$?
[ "$status" -eq 3 ] || fail "the headless run ended with $status: $(cat err.txt)"
[ -s err.txt ] && fail "the headless run wrote to standard error: $(cat err.txt)"
head -c 5 page.pdf | grep -q '^%PDF-' || fail "no PDF page from the plot sink"
[ -s OUT/FLANGE.HED ] || fail "no header report"
"$prefix/bin/mizaro-plot" page.pdf.prn -o again.svg 2>err.txt || fail "mizaro-plot: $(cat err.txt)"
grep -q '<svg' again.svg || fail "mizaro-plot drew no SVG"

# ENTITIES=ALL draws a text's characters with the glyph font the program finds by itself: "A"
# and the kanji 日 as their outlines (dozens of lines; a character the font lacked would be a
# box of four, with a note on standard error).
text=$tmp/text
mkdir -p "$text/DXF"
printf 'DXFPATH=C:\\DXF\\\r\nDXFFILE=*.DXF\r\nPAPER=A3\r\nOUTPATH=C:\\DXF\\\r\nPRINTER=NEC\r\nENTITIES=ALL\r\n' \
  >"$text/MIZARO.SET"
printf '  0\r\nSECTION\r\n  2\r\nENTITIES\r\n  0\r\nTEXT\r\n 10\r\n0\r\n 20\r\n0\r\n 40\r\n10\r\n  1\r\nA\223\372\r\n  0\r\nENDSEC\r\n  0\r\nEOF\r\n' \
  >"$text/DXF/TEXT.DXF"
echo '1 ENTER DOWN DOWN ENTER' >"$text/keys.txt"
status=0
(cd "$text" && env -u MIZARO_GLYPH_FONT "$prefix/bin/mizaro" --keys=keys.txt \
  --printer="$text/text.prn" 2>err.txt) || status=$?
[ "$status" -eq 3 ] || fail "the hard copy of a text ended with $status: $(cat "$text/err.txt")"
[ -s "$text/err.txt" ] && fail "the hard copy of a text wrote to standard error: $(cat "$text/err.txt")"
# Each contour is a pen-down run of relative moves, "PU x,y;PD;PR dx,dy,...;PA;": its lines
# are the pairs of numbers after PR.
lines=$(grep -o 'PR[-0-9,]*' "$text/text.prn" | tr -cd ',\n' |
  awk '{ n += (length($0) + 1) / 2 } END { print n + 0 }')
[ "$lines" -ge 30 ] || fail "the text's characters were sent as $lines lines"

# The window front end (where built) starts from the prefix: its font is found. On SDL's
# dummy driver it waits for input; SIGTERM is its window being closed.
if grep -q '^front ends:.* sdl' <<<"$version"; then
  status=0
  SDL_VIDEODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 timeout --preserve-status -s TERM 2 \
    "$prefix/bin/mizaro" --frontend=sdl </dev/null 2>err.txt || status=$?
  [ "$status" -eq 0 ] || fail "the window front end ended with $status: $(cat err.txt)"
fi
echo "installed into a temporary prefix and ran from there"
