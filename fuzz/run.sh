#!/usr/bin/env bash
# Builds the fuzz targets under AddressSanitizer and UndefinedBehaviorSanitizer with edge
# coverage (-fsanitize-coverage=trace-pc, which the engine in tests/hardening reads) and runs
# each target for a bounded time.
#   fuzz/run.sh [seconds-per-target] [target...]
# Targets: reader settings scan report autofix1 autofix2 hardcopy plot (default: all).
# Environment: BUILD (default build-fuzz under the repository), MIZARO_FUZZ_SEED (1),
# MIZARO_FUZZ_OUT (inputs of faults; default BUILD/fuzz-findings), MIZARO_FUZZ_CORPUS (inputs
# kept for new coverage, read again by the next run; default BUILD/fuzz-corpus), JOBS (targets
# run at once; default: all in parallel).
# Also: fuzz/run.sh soak [rounds] runs the long soak (tests/hardening/soak_test.cpp).
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$repo/build-fuzz}
if [[ ${1:-} == soak ]]; then
  # A plain optimised build of its own (BUILD_SOAK, default build-soak): no sanitizer
  # quarantine or coverage in the figures.
  rounds=${2:-300}
  soak=${BUILD_SOAK:-$repo/build-soak}
  cmake -S "$repo" -B "$soak" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  ninja -C "$soak" mizaro test_hardening
  MIZARO_SOAK_ROUNDS=$rounds "$soak/tests/test_hardening" --gtest_filter='Soak.*'
  exit
fi

seconds=${1:-300}
shift || true
targets=("$@")
if [[ ${#targets[@]} -eq 0 ]]; then
  targets=(reader settings scan report autofix1 autofix2 hardcopy plot)
fi

# Every program of this build gets a weak no-op coverage callback; test_hardening's own
# definition (tests/hardening/fuzz_engine.cpp) replaces it there.
mkdir -p "$build"
g++ -O2 -c "$repo/fuzz/coverage_stub.cpp" -o "$build/coverage_stub.o"
cmake -S "$repo" -B "$build" -G Ninja -DMIZARO_SANITIZE=ON \
  -DCMAKE_CXX_FLAGS="-fsanitize-coverage=trace-pc" \
  -DCMAKE_EXE_LINKER_FLAGS="$build/coverage_stub.o" >/dev/null
ninja -C "$build" test_hardening

out=${MIZARO_FUZZ_OUT:-$build/fuzz-findings}
mkdir -p "$out"
export MIZARO_FUZZ_SECONDS=$seconds MIZARO_FUZZ_OUT=$out
export MIZARO_FUZZ_CORPUS=${MIZARO_FUZZ_CORPUS:-$build/fuzz-corpus}
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

jobs=${JOBS:-${#targets[@]}}
status=0
pids=()
for t in "${targets[@]}"; do
  while (( $(jobs -rp | wc -l) >= jobs )); do sleep 1; done
  "$build/tests/test_hardening" --gtest_filter="Targets/Fuzz.FindsNothing/$t" \
    >"$out/$t.log" 2>&1 &
  pids+=($!)
done
for i in "${!pids[@]}"; do
  if ! wait "${pids[$i]}"; then status=1; fi
done
for t in "${targets[@]}"; do
  grep -h "^fuzz $t:" "$out/$t.log" || echo "fuzz $t: no summary (see $out/$t.log)"
  grep -h "Failure\|hardening/\|saved as" "$out/$t.log" | head -20 || true
done
find "$out" -mindepth 1 -maxdepth 1 ! -name '*.log' -printf '%f\n'
exit $status
