#!/usr/bin/env bash
# Takes every performance figure in one run: builds the benchmarks in a release build, runs every
# benchmark program BENCH_RUNS times (default 3; all programs in turn, then all again) against the
# simulated drive, measures start-up, idle CPU and memory on an X server of its own (Xvfb) three
# times, and writes docs/performance.md and the README's headline figures from that run alone:
# each figure the median of the program's runs, with their spread. About 30 minutes a round;
# figures are only comparable when the machine is otherwise quiet (the load average before the
# build and after the run is written beside them, and the share of the machine other work took
# during each benchmark, each start and each idle window beside its figures).
#
#   scripts/bench.sh
#
# BENCH_BUILD names the build folder (default build-bench); BENCH_DISPLAY the X display number
# for the server (default the first free from 90); KESTRION_STREAM_SECONDS shortens the two
# three-minute streams for a trial run; BENCH_RUNS sets the runs of each program (at least 1);
# BENCH_PROGRAMS, for a trial run, names the programs to run
# (benchmark programs and idle-cpu.sh, separated by spaces; default all of them).
set -euo pipefail
cd "$(dirname "$0")/.."
utc() { date -u '+%Y-%m-%d %H:%M UTC'; }
date_start=$(utc)
scripts/setup.sh xvfb xdotool x11-utils python3
build=${BENCH_BUILD:-build-bench}
display_taken() { [ -e "/tmp/.X11-unix/X$1" ] || [ -e "/tmp/.X$1-lock" ]; }
if [ -n "${BENCH_DISPLAY:-}" ] && display_taken "$BENCH_DISPLAY"; then
    echo "bench.sh: display :$BENCH_DISPLAY is taken" >&2
    exit 1
fi
load() { cut -d' ' -f1-3 /proc/loadavg | sed 's/ /, /g'; }
load_before=$(load) # the machine's own load, before the build adds to it
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTRION_TESTS=OFF -DKESTRION_BENCH=ON >/dev/null
cmake --build "$build" # the whole build: the benchmarks read the model databases it generates

out="$build/bench-run"
rm -rf "$out"
mkdir -p "$out"
xvfb=""
sampler=""
cleanup() {
    for pid in $sampler $xvfb; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
}
trap cleanup EXIT

commit=$(git rev-parse --short HEAD)
[ -z "$(git status --porcelain --untracked-files=no -- . ':!docs/performance.md' ':!README.md')" ] ||
    commit="$commit with uncommitted changes"
compiler=$(sed -n 's/^set(CMAKE_CXX_COMPILER_ID "\(.*\)")/\1/p; s/^set(CMAKE_CXX_COMPILER_VERSION "\(.*\)")/\1/p' \
    "$build"/CMakeFiles/*/CMakeCXXCompiler.cmake | paste -sd' ' | sed 's/^GNU /GCC /')
{
    echo "cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n1)"
    echo "cores=$(nproc)"
    echo "memory=$(awk '/^MemTotal:/ { printf "%.0f GiB", $2 / 1048576 }' /proc/meminfo)"
    echo "system=$(. /etc/os-release && echo "$PRETTY_NAME"), Linux $(uname -r)"
    echo "compiler=$compiler"
    echo "commit=$commit"
    echo "date_start=$date_start"
    echo "load_before=$load_before"
} >"$out/machine.txt"

# Whether a program is to run: every one, unless BENCH_PROGRAMS names some.
chosen() { [ -z "${BENCH_PROGRAMS:-}" ] || [[ " $BENCH_PROGRAMS " == *" $1 "* ]]; }

# Runs a program and writes the one-minute load average as it started, every 5 s and as it ended
# as a line "name load load ..." to load.txt. The share of the machine other work took is written
# by the programs themselves: each benchmark program beside each benchmark's figures in its
# output file (bench/BenchMain.h), idle-cpu.sh beside each start and window.
one_minute() { cut -d' ' -f1 /proc/loadavg; }
watched() {
    local name=$1 samples="$out/$1.load" status=0
    shift
    one_minute >"$samples"
    (while sleep 5; do one_minute; done >>"$samples") &
    sampler=$!
    "$@" || status=$?
    kill "$sampler" 2>/dev/null || true
    wait "$sampler" 2>/dev/null || true
    sampler=""
    one_minute >>"$samples"
    echo "$name $(paste -sd' ' "$samples")" >>"$out/load.txt"
    rm -f "$samples"
    return "$status"
}

# Every benchmark program the build made, BENCH_RUNS times each: all of them in turn, then all
# again, so that a program's runs see the machine at different times; one that fails leaves that
# run's figures out and the run goes on.
runs=${BENCH_RUNS:-3}
[ "$runs" -ge 1 ] 2>/dev/null || { echo "bench.sh: BENCH_RUNS is no whole number of at least 1" >&2; exit 1; }
for round in $(seq "$runs"); do
    for program in "$build"/bench/*_bench; do
        name=$(basename "$program")
        chosen "$name" || continue
        echo "== $name (run $round of $runs)"
        watched "$name" "$program" --benchmark_out="$out/$name.$round.json" --benchmark_out_format=json \
            --benchmark_counters_tabular=true || echo "bench.sh: $name ended with an error" >&2
    done
done

# Start-up, idle and memory need a screen: an X server of this run's own on a free display.
if chosen idle-cpu.sh; then
    display=${BENCH_DISPLAY:-90}
    if [ -z "${BENCH_DISPLAY:-}" ]; then
        while display_taken "$display"; do
            display=$((display + 1))
        done
    fi
    Xvfb ":$display" -screen 0 1366x768x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb=$!
    for _ in $(seq 50); do
        [ -e "/tmp/.X11-unix/X$display" ] && break
        sleep 0.1
    done
    echo "== idle-cpu.sh"
    # At 1366 x 768 the parameter page's group F00 sits at (92, 146): clicking it shows the group.
    idle() { DISPLAY=":$display" IDLE_CLICK="92 146" bench/idle-cpu.sh "$build" 60 3 | tee "$out/idle.txt"; }
    watched idle-cpu.sh idle || echo "bench.sh: idle-cpu.sh ended with an error" >&2
fi

{
    echo "date_end=$(utc)"
    echo "load_after=$(load)"
} >>"$out/machine.txt"
python3 bench/report.py "$out" docs/performance.md README.md
echo "bench.sh: wrote docs/performance.md and the README's headline figures"
