#!/usr/bin/env bash
# The program's start-up, CPU use and memory while it sits idle and online with the simulated
# drive (the parameter page open, as after start-up), beside a bare Qt main window (bench's
# bare_window) measured the same way:
# - start-up: from the start of the process to its first window on the screen (for the program,
#   the start-up's "connected" message: settings and database loaded, port opened, drive found);
# - idle CPU: user plus system time from /proc/<pid>/stat over a window, and the scheduler's own
#   count of every thread's time (/proc/<pid>/task/*/schedstat), as a share of one core, with the
#   requests the drive answered in that window;
# - memory: resident set at the end of the window and its peak (VmRSS, VmHWM).
#
#   bench/idle-cpu.sh BUILD_DIR [SECONDS] [RUNS]
#
# BUILD_DIR is a build folder (a release build for figures); SECONDS the window (default 60),
# RUNS how many times to start the program and measure (default 3). The programs show on
# $DISPLAY (an X server such as Xvfb). The "connected" message is closed with a click on its
# button, never a key, which the server could repeat into the windows behind it. IDLE_CLICK="X Y"
# clicks that screen point after it (the tree item of a parameter group). The program uses COM1
# at 57600 baud, station 1, as the program folder's settings do until they are changed.
# Besides its readable lines it prints one "figures:" line per measurement for scripts.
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
kib_of() { # a VmRSS / VmHWM line of the process, in KiB
    awk -v k="$2:" '$1 == k { print $2 }' "/proc/$1/status"
}
requests_answered() { # the requests the simulated drive answered so far (none without a drive)
    if [ -n "$sim" ]; then grep -c '^->' "$run/drivesim.log" || true; else echo 0; fi
}
now_ns() { date +%s%N; }

# Starts "$@" in the background as $app and waits for its first window on the screen whose title
# is a line of $1 (any window if $1 is empty); sets window_id, started_ns and window_ns.
start_and_wait_for_window() {
    local want=$1
    shift
    started_ns=$(now_ns)
    "$@" >"$run/app.log" 2>&1 &
    app=$!
    local id=""
    for _ in $(seq 600); do
        for w in $(xdotool search --onlyvisible --pid "$app" 2>/dev/null || true); do
            if [ -z "$want" ] || grep -qxF -- "$(xdotool getwindowname "$w" 2>/dev/null)" <<<"$want"; then
                id=$w
                break
            fi
        done
        [ -n "$id" ] && break
        kill -0 "$app" 2>/dev/null || { echo "idle-cpu.sh: $* ended at start-up" >&2; cat "$run/app.log" >&2; exit 1; }
        sleep 0.05
    done
    [ -n "$id" ] || { echo "idle-cpu.sh: no window of $* within 30 s" >&2; exit 1; }
    window_ns=$(now_ns)
    window_id=$id
}

# Closes the "connected" message with a click on its button, which sits at its lower right in
# every language. No key: a key pressed on the focused message goes through the server's
# keyboard, and the message closing on the press leaves the key held down, which the server then
# repeats into the main window for as long as it runs.
close_message() {
    local geometry x y w h
    for _ in $(seq 50); do
        sleep 0.1
        geometry=$(xwininfo -id "$window_id" 2>/dev/null) || break
        grep -q IsViewable <<<"$geometry" || break
        x=$(sed -n 's/^ *Absolute upper-left X: *//p' <<<"$geometry")
        y=$(sed -n 's/^ *Absolute upper-left Y: *//p' <<<"$geometry")
        w=$(sed -n 's/^ *Width: *//p' <<<"$geometry")
        h=$(sed -n 's/^ *Height: *//p' <<<"$geometry")
        xdotool mousemove $((x + w - 45)) $((y + h - 23)) click 1
    done
}

# Measures $app over the window and prints the readable line and the figures line.
measure() { # name run
    local before ns_before requests_before after ns_after requests_after rss hwm
    before=$(ticks_of "$app")
    ns_before=$(ns_of "$app")
    requests_before=$(requests_answered)
    sleep "$window"
    after=$(ticks_of "$app")
    ns_after=$(ns_of "$app")
    requests_after=$(requests_answered)
    rss=$(kib_of "$app" VmRSS)
    hwm=$(kib_of "$app" VmHWM)
    awk -v name="$1" -v i="$2" -v t=$((after - before)) -v hz="$hz" -v s="$window" \
        -v ns=$((ns_after - ns_before)) -v r=$((requests_after - requests_before)) \
        -v up=$((window_ns - started_ns)) -v rss="$rss" -v hwm="$hwm" \
        'BEGIN {
             printf "%s, run %d: start-up %.3f s; stat %.2f s CPU in %d s = %.3f %% of a core; schedstat %.3f s = %.3f %%; %d requests answered (%.1f/s); resident %.1f MiB, peak %.1f MiB\n",
                    name, i, up / 1e9, t / hz, s, 100 * t / hz / s, ns / 1e9, 100 * ns / 1e9 / s, r, r / s, rss / 1024, hwm / 1024
             printf "figures: %s run=%d window_s=%d startup_s=%.4f stat_pct=%.4f sched_pct=%.4f requests_per_s=%.2f rss_mib=%.2f peak_mib=%.2f\n",
                    name, i, s, up / 1e9, 100 * t / hz / s, 100 * ns / 1e9 / s, r / s, rss / 1024, hwm / 1024
         }'
}

stop_all() {
    kill $app $sim 2>/dev/null || true
    wait $app $sim 2>/dev/null || true
    app=""
    sim=""
}

# A fresh copy of the program folder, with the delivered settings, and a fresh home for every
# start, as on a new installation: what an earlier run saved (a login, a dialog's choice) would
# change what the program does at start-up.
source_dir=$(cd "$(dirname "$0")/.." && pwd)
fresh_program() {
    rm -rf "$run/app" "$run/home"
    mkdir -p "$run/app" "$run/home"
    cp -r "$build/Kestrion/Kestrion" "$build/Kestrion/libOrvelink.so" "$build/Kestrion/config" \
        "$build/Kestrion/Language" "$build/Kestrion/data" "$run/app/"
    cp "$source_dir/appdir/config.ini" "$run/app/"
    cp "$source_dir/appdir/Language/setting.ini" "$run/app/Language/"
}

hz=$(getconf CLK_TCK)
# The "connected" message's title in every language (the port search's window comes first).
message_titles=$(sed -n 's/^IDS_SysParam_2=//p' "$source_dir"/appdir/Language/*.ini | tr -d '\r"')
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
    fresh_program
    start_and_wait_for_window "$message_titles" env HOME="$run/home" "$run/app/Kestrion"
    close_message
    if [ -n "${IDLE_CLICK:-}" ]; then sleep 1; xdotool mousemove $IDLE_CLICK click 1; fi
    sleep "$settle"
    measure program "$i"
    stop_all

    start_and_wait_for_window "" "$build/bench/bare_window"
    sleep "$settle"
    measure bare_window "$i"
    stop_all
done
