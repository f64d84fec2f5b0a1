#!/usr/bin/env bash
# Sets up, builds (with AddressSanitizer and UndefinedBehaviorSanitizer) and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
export QT_QPA_PLATFORM=offscreen
build=${KESTRION_TEST_BUILD:-build-test}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKESTRION_SANITIZE=ON -DKESTRION_BENCH=OFF >/dev/null
cmake --build "$build"
# The firmware file parsers under libFuzzer for a few seconds each (a clang build of their own).
scripts/fuzz.sh
ctest --test-dir "$build" -j "$(nproc)" --output-on-failure --timeout 300
