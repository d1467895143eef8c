#!/usr/bin/env bash
# Installs what the tests need when it is missing, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer in build-test/, and runs all the tests.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh

# shellcheck disable=SC2046
ensure_packages $(build_packages) $(test_packages)
cmake -S . -B build-test -G Ninja -DMIZARO_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
ninja -C build-test
ctest --test-dir build-test --output-on-failure -j"$(nproc)"
