#!/usr/bin/env bash
# Installs what the tests need when it is missing, checks that the sources keep the repository's
# clang-format style, builds everything with AddressSanitizer and UndefinedBehaviorSanitizer
# (warnings are errors) in build-test/, and runs all the tests.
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

cmake -S . -B build-test -G Ninja -DMIZARO_SANITIZE=ON -DMIZARO_WERROR=ON \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo
ninja -C build-test
ctest --test-dir build-test --output-on-failure -j"$(nproc)"
