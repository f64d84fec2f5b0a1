#!/usr/bin/env bash
# The program's CPU use while it sits idle and online with the simulated drive (the parameter
# page open, as after start-up): user plus system time from /proc/<pid>/stat over a window, as a
# share of one core, and the requests the drive answered in that window.
#
#   bench/idle-cpu.sh BUILD_DIR [SECONDS] [RUNS]
#
# BUILD_DIR is a build folder (a release build for figures); SECONDS the window (default 60),
# RUNS how many times to start the program and measure (default 3). The program shows on
# $DISPLAY (an X server such as Xvfb): the start-up's "connected" message is answered with
# xdotool. It uses COM1 at 57600 baud, station 1, as the program folder's settings do until they
# are changed.
set -euo pipefail
build=${1:?usage: bench/idle-cpu.sh BUILD_DIR [SECONDS] [RUNS]}
window=${2:-60}
runs=${3:-3}
settle=10 # start-up, port opening and the first polls are left out
[ -n "${DISPLAY:-}" ] || { echo "idle-cpu.sh: set DISPLAY (e.g. Xvfb :76 & DISPLAY=:76)" >&2; exit 1; }

run=$(mktemp -d "${TMPDIR:-/tmp}/kestrion-idle.XXXXXX")
sim=""
app=""
cleanup() {
    for pid in $app $sim; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$run"
}
trap cleanup EXIT

ticks_of() { # utime + stime of the process, in clock ticks
    awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "/proc/$1/stat"
}
ns_of() { # time on a CPU of all its threads, in ns (the scheduler's own count, not sampled)
    cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { printf "%.0f", s }'
}

hz=$(getconf CLK_TCK)
printf '[SerialComm]\nCOM1=%s\n' "$run/drive" >"$run/ports.ini"
export KESTRION_COMMAP="$run/ports.ini"
for i in $(seq "$runs"); do
    "$build/tools/drivesim/kx-drivesim" --link "$run/drive" --baud 57600 --station 1 \
        --data-dir "$build/Kestrion/data" --verbose >"$run/drivesim.log" 2>&1 &
    sim=$!
    for _ in $(seq 50); do
        grep -q '^kx-drivesim: .* on ' "$run/drivesim.log" && break
        sleep 0.1
    done
    "$build/Kestrion/Kestrion" >"$run/app.log" 2>&1 &
    app=$!
    sleep 4
    xdotool key Return # the start-up's "connected" message
    if [ -n "${IDLE_CLICK:-}" ]; then sleep 1; xdotool mousemove $IDLE_CLICK click 1; fi
    sleep "$settle"
    before=$(ticks_of "$app")
    ns_before=$(ns_of "$app")
    requests_before=$(grep -c '^->' "$run/drivesim.log" || true)
    sleep "$window"
    after=$(ticks_of "$app")
    ns_after=$(ns_of "$app")
    requests_after=$(grep -c '^->' "$run/drivesim.log" || true)
    awk -v t=$((after - before)) -v hz="$hz" -v s="$window" -v ns=$((ns_after - ns_before)) \
        -v r=$((requests_after - requests_before)) -v i="$i" \
        'BEGIN { printf "run %d: stat %.2f s CPU in %d s = %.2f %% of a core; schedstat %.3f s = %.3f %%; %d requests answered (%.1f/s)\n",
                 i, t / hz, s, 100 * t / hz / s, ns / 1e9, 100 * ns / 1e9 / s, r, r / s }'
    kill "$app" "$sim" 2>/dev/null || true
    wait "$app" "$sim" 2>/dev/null || true
    app=""
    sim=""
done
