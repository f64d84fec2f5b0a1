#!/usr/bin/env bash
# Builds the fuzz targets (the firmware file layer, the HTML text drawer, the motion numbers) with clang
# (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer) and runs each for a bounded time, starting from its committed corpus
# in tests/fuzz/corpus. A finding fails the run and leaves its input in the build folder's
# findings/: add it to the corpus with the fix, so that the ordinary tests replay it from then on.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${KESTRION_FUZZ_SECONDS:-15}
build=${KESTRION_FUZZ_BUILD:-build-fuzz}
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRION_SANITIZE=ON \
    -DKESTRION_FUZZ=ON -DKESTRION_TESTS=OFF -DKESTRION_BENCH=OFF >/dev/null
targets=(dfu_file hex_load s19_load mapping)
# The HTML text drawer: bytes as markup and style sheet, measured and drawn on the recording surface.
targets+=(html_markup)
# The motion formulas and the curve window's numbers.
targets+=(motion_numbers)
cmake --build "$build" --target "${targets[@]/#/fuzz_}"
for t in "${targets[@]}"; do
    work="$build/fuzz-runs/$t"
    mkdir -p "$work/corpus" "$work/findings"
    echo "Fuzzing $t for ${seconds}s"
    # New inputs go to the build folder; the committed corpus is only read.
    "$build/tests/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
        -print_final_stats=1 -artifact_prefix="$work/findings/" "$work/corpus" "tests/fuzz/corpus/$t" \
        2>"$work/log" || { tail -n 60 "$work/log"; echo "Fuzzing $t found a failure: $work/findings"; exit 1; }
    grep -E "stat::number_of_executed_units|stat::new_units_added" "$work/log" | tr '\n' ' '
    echo
done
