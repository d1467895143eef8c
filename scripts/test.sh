#!/usr/bin/env bash
# Installs what the tests need when it is missing, checks that the sources keep the repository's
# clang-format style, that shellcheck finds nothing in the scripts and that the commit summaries
# are short, builds the programs as users build them (Release, in build-release/) and everything
# with AddressSanitizer and UndefinedBehaviorSanitizer in build-test/ (warnings are errors in
# both), runs all the tests, runs the tests of the threads under ThreadSanitizer (build-tsan/),
# then runs the tests again at two other dates in two other time zones: no test may depend on
# the clock.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh

# shellcheck disable=SC2046
ensure_packages $(build_packages) $(test_packages)

sources() {
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -z '*.cpp' '*.hpp'
  else
    find . -path './build*' -prune -o \( -name '*.cpp' -o -name '*.hpp' \) -print0
  fi
}
if ! sources | xargs -0 clang-format --dry-run -Werror; then
  echo "the files above are not formatted: run clang-format -i on them" >&2
  exit 1
fi

if ! git ls-files -z '*.sh' .ci/run 2>/dev/null | xargs -0 shellcheck -x; then
  echo "shellcheck finds the faults above in the scripts" >&2
  exit 1
fi

# Commit summaries: at most 72 characters, the detail in the body. The history up to the cut-off
# (the last commit with a longer one) keeps its long summaries; every commit after it is
# checked. A shallow clone that does not reach the cut-off checks the commits it holds.
summary_cutoff=3c55fe35d01f30daeb79500080607999b83ce9a4
check_summaries() {
  local range count=0 long=""
  if ! git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    echo "commit summaries: not a git checkout, not checked"
    return 0
  fi
  if git cat-file -e "$summary_cutoff^{commit}" 2>/dev/null; then
    if ! git merge-base --is-ancestor "$summary_cutoff" HEAD; then
      echo "commit summaries: HEAD does not descend from $summary_cutoff, not checked"
      return 0
    fi
    range=$summary_cutoff..HEAD
  elif [ "$(git rev-parse --is-shallow-repository)" = true ]; then
    range=HEAD
  else
    echo "commit summaries: $summary_cutoff is not in this history, not checked"
    return 0
  fi
  local hash summary
  while IFS=' ' read -r hash summary; do
    count=$((count + 1))
    if [ "${#summary}" -gt 72 ]; then long+="  $hash (${#summary}): $summary"$'\n'; fi
  done < <(LC_ALL=C.UTF-8 git log --format='%h %s' "$range")
  if [ -n "$long" ]; then
    printf 'commit summaries longer than 72 characters (put the detail in the body):\n%s' "$long" >&2
    return 1
  fi
  echo "commit summaries: $count after ${summary_cutoff:0:7}, each within 72 characters"
}
LC_ALL=C.UTF-8 check_summaries

cmake -S . -B build-release -G Ninja -DBUILD_TESTING=OFF -DCMAKE_BUILD_TYPE=Release \
  -DMIZARO_WERROR=ON >/dev/null
ninja -C build-release

cmake -S . -B build-test -G Ninja -DMIZARO_SANITIZE=ON -DMIZARO_WERROR=ON \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo
ninja -C build-test
ctest --test-dir build-test --output-on-failure -j"$(nproc)"
# The corpus tests report themselves skipped without the corpus; ctest's summary does not say
# why, so this does.
corpus=${MIZARO_CORPUS:-../shared/corpus}
if [ ! -d "$corpus" ]; then
  echo "the corpus tests were skipped: no folder $corpus (the corpus of real drawings," \
    "../shared/corpus beside the repository, or the folder MIZARO_CORPUS=DIR names)"
fi

# ThreadSanitizer in build-tsan/ (no AddressSanitizer: the two do not combine), over the tests
# of what runs on threads of its own and what runs beside it: the plane's drawing thread, the
# plot sink's, mizaro-batch's runner and its workers (the programs the tests start are built
# with it too). Every process writes what it finds to build-tsan/tsan-report.PID: there must be
# none. No suppressions: a report from an outside library would get one in a file of its own,
# each with its reason.
cmake -S . -B build-tsan -G Ninja -DMIZARO_TSAN=ON -DMIZARO_WERROR=ON \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C build-tsan test_platform test_plotter test_batch mizaro mizaro-batch mizaro-plot
rm -f build-tsan/tsan-report.*
echo "the tests of the threads under ThreadSanitizer"
tsan_status=0
TSAN_OPTIONS="log_path=$PWD/build-tsan/tsan-report" ctest --test-dir build-tsan \
  --output-on-failure -j"$(nproc)" -R '^(GraphicsPlane|Plot[A-Za-z]*|Batch[A-Za-z]*|WorkerWaits)\.' \
  >build-tsan/tests.log || tsan_status=$?
if [ "$tsan_status" -ne 0 ] || compgen -G 'build-tsan/tsan-report.*' >/dev/null; then
  cat build-tsan/tests.log
  cat build-tsan/tsan-report.* 2>/dev/null || true
  echo "the tests under ThreadSanitizer fail (ThreadSanitizer's reports above, if any)" >&2
  exit 1
fi
tail -n 3 build-tsan/tests.log | head -n 1

# The same tests at a far date in Tokyo and on the last day before 2000 in Los Angeles (a year
# the old machine's file dates still show). The fixtures have fixed file times; the host's own
# file times stay as they are (NO_FAKE_STAT), and the sanitizer runtime need not be first in a
# preloaded process. Left out: the install tests, which run the programs from prefixes of their
# own, and the soak test, which counts the program's descriptors (the preload holds its own).
at_date() {
  local when=$1 zone=$2 log
  log=build-test/tests-at-$(echo "$when" | tr -c '0-9\n' -).log
  echo "the tests again at $when in $zone"
  if ! NO_FAKE_STAT=1 ASAN_OPTIONS=verify_asan_link_order=0 TZ=$zone faketime "$when" \
    ctest --test-dir build-test --output-on-failure -j"$(nproc)" -E '^(Install|Soak)\.' >"$log"; then
    cat "$log"
    exit 1
  fi
  tail -n 3 "$log" | head -n 1
}
at_date '2031-07-15 23:30:00' Asia/Tokyo
at_date '1999-12-31 23:59:30' America/Los_Angeles
