#!/usr/bin/env bash
# The benchmark: builds the bench programs (Release, no sanitizer) in build-bench/, writes three
# R12 drawings of SIZE_MB megabytes (default 200) into bench/out/ (the mixes "plan", "solids" and
# "arcs"),
# times the data check on the first in pairs with `wc -l`, prints it against the targets,
# then runs every bench/cases/*.sh in name order. See bench/README.md.
#
#   bench/run_bench.sh [SIZE_MB]
set -uo pipefail

size_mb=${1:-200}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(dirname "$here")
build=${BENCH_BUILD:-$root/build-bench}
out=${BENCH_OUT:-$here/out}/${size_mb}MB
drawing=$out/BENCH.DXF
solids_drawing=$out/SOLIDS.DXF
arcs_drawing=$out/ARCS.DXF

# shellcheck source=bench/lib.sh
source "$here/lib.sh"

die() {
  echo "run_bench: $*" >&2
  exit 2
}

cases=()
while IFS= read -r -d '' c; do cases+=("$c"); done < <(
  find "$here/cases" -maxdepth 1 -name '*.sh' -type f -print0 2>/dev/null | LC_ALL=C sort -z)

echo "== build ($build)"
mkdir -p "$build" || die "cannot create $build"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMIZARO_SANITIZE=OFF \
  -DBUILD_TESTING=OFF >"$build/bench-cmake.log" 2>&1 || die "cmake failed, see $build/bench-cmake.log"
ninja -C "$build" gen_drawing bench_scan ref_scan bench_plane plane_pixels \
  >"$build/bench-ninja.log" 2>&1 || die "the bench programs did not build, see $build/bench-ninja.log"
if [ ${#cases[@]} -gt 0 ]; then
  # Case scripts may run the program itself.
  ninja -C "$build" mizaro >>"$build/bench-ninja.log" 2>&1 ||
    echo "note: mizaro did not build (see $build/bench-ninja.log); cases that need it will say so"
fi

echo "== drawings ($size_mb MB)"
mkdir -p "$out" || die "cannot create $out"
# generate FILE MIX
generate() {
  if [ ! -f "$1" ] || [ "$build/bench/gen_drawing" -nt "$1" ]; then
    "$build/bench/gen_drawing" "$1" "$size_mb" --mix="$2" || die "gen_drawing failed"
  else
    echo "$1: kept from an earlier run"
  fi
  echo "$1 (mix $2): $(stat -c %s "$1") bytes, $(wc -l <"$1") lines"
  cat "$1" >/dev/null  # every run below reads from the page cache
}
generate "$drawing" plan
generate "$solids_drawing" solids
generate "$arcs_drawing" arcs
lines=$(wc -l <"$drawing")
bytes=$(stat -c %s "$drawing")

echo "== timings"
missed=0
# wc -l alone, for the case scripts that compare with it (BENCH_WC_SECONDS); the verdicts below
# pair every job with its floor.
bench_measure "wc -l" wc -l "$drawing" || die "wc -l failed"
BENCH_WC_SECONDS=$BENCH_SECONDS
bench_pair "reference scan" "$build/bench/ref_scan" "$drawing" -- "wc -l" wc -l "$drawing" ||
  die "ref_scan failed"
ref_seconds=$BENCH_SECONDS
bench_show "reference scan" "wc -l" "the least scanner for the coordinate range"
bench_pair "data check" "$build/bench/bench_scan" "$drawing" -- "wc -l" wc -l "$drawing" ||
  die "bench_scan failed"
check_seconds=$BENCH_SECONDS
check_peak=$BENCH_PEAK_KB
sed 's/^/  /' "$BENCH_OUTPUT"
bench_within "data check" 10 "wc -l" || missed=1
bench_peak "data check" "$check_peak" 32 || missed=1
awk -v s="$check_seconds" -v r="$ref_seconds" -v b="$bytes" -v l="$lines" 'BEGIN {
  printf "data check: %.1f x reference scan, %.0f MB/s, %.1f ns per line (medians)\n", s / r,
    b / s / 1e6, s * 1e9 / l }'

export BENCH_BUILD=$build BENCH_DRAWING=$drawing BENCH_SOLIDS_DRAWING=$solids_drawing \
  BENCH_ARCS_DRAWING=$arcs_drawing \
  BENCH_WC_SECONDS BENCH_LIB=$here/lib.sh \
  BENCH_SIZE_MB=$size_mb BENCH_ROOT=$root BENCH_RUNS BENCH_PAIRS
failed=0
for c in "${cases[@]}"; do
  echo "== case $(basename "$c")"
  bash "$c"
  status=$?
  if [ "$status" -eq 1 ]; then
    missed=1
  elif [ "$status" -ne 0 ]; then
    echo "case $(basename "$c") failed with status $status"
    failed=1
  fi
done

if [ "$failed" -ne 0 ]; then exit 2; fi
exit "$missed"
