#!/usr/bin/env bash
# Sets up, builds (with AddressSanitizer and UndefinedBehaviorSanitizer) and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
export QT_QPA_PLATFORM=offscreen
build=${KESTRION_TEST_BUILD:-build-test}
# The link library, the platform core and the simulated drive build and pass with Qt hidden.
cmake -S . -B "$build-noqt" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_DISABLE_FIND_PACKAGE_Qt6=ON \
      -DKESTRION_BENCH=OFF >/dev/null
cmake --build "$build-noqt"
ctest --test-dir "$build-noqt" -j "$(nproc)" --output-on-failure --timeout 300 -LE timing
# Everything, with AddressSanitizer and UndefinedBehaviorSanitizer.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKESTRION_SANITIZE=ON -DKESTRION_BENCH=OFF >/dev/null
cmake --build "$build"
# The firmware file parsers under libFuzzer for a few seconds each (a clang build of their own).
scripts/fuzz.sh
ctest --test-dir "$build" -j "$(nproc)" --output-on-failure --timeout 300 -LE timing
# Last, the link's timing tests, one at a time with nothing else of this script beside them: they
# judge reply times against simulated drives, so a build or other tests running meanwhile would
# load the machine they measure. They run in the build with Qt hidden: their figures do not need
# the sanitizers.
ctest --test-dir "$build-noqt" -j 1 --output-on-failure --timeout 300 -L timing
