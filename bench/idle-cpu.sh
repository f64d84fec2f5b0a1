#!/usr/bin/env bash
# The program's start-up, CPU use and memory while it sits idle and online with the simulated
# drive (the parameter page open, as after start-up), beside a bare Qt main window (bench's
# bare_window) measured the same way:
# - start-up: from the moment the process is started to the moment the X server maps its first
#   window (for the program, the start-up's "connected" message: settings and database loaded,
#   port opened, drive found). The map is seen as it happens, through the server's own events
#   (xev on the root window), not by polling for the window;
# - idle CPU: the CPU time of the whole process over a window, as a share of one core, from
#   /proc/<pid>/stat (user plus system, in clock ticks) and from the process's CPU-time clock
#   (the scheduler's own count in ns); both hold the time of threads that ended during the
#   window. With it, the requests the drive answered in that window;
# - memory: resident set at the end of the window and its peak (VmRSS, VmHWM);
# - beside each start and each window, the share of the machine's time (all cores, /proc/stat)
#   that work other than the measured process took: that work may have slowed it.
#
#   bench/idle-cpu.sh BUILD_DIR [SECONDS] [RUNS]
#
# BUILD_DIR is a build folder (a release build for figures); SECONDS the window (default 60),
# RUNS how many times to start the program and measure (default 3). The programs show on
# $DISPLAY (an X server such as Xvfb, used by nothing else meanwhile). The "connected" message is
# told from the program's other messages of the same title by the connected text of the language
# files, which the program logs as it shows the message; it is closed with a click on its button,
# never a key, which the server could repeat into the windows behind it. IDLE_CLICK="X Y" clicks
# that screen point after it (the tree item of a parameter group). The program uses COM1 at 57600
# baud, station 1, as the program folder's settings do until they are changed.
# Besides its readable lines it prints one "figures:" line per measurement for scripts.
set -euo pipefail
build=${1:?usage: bench/idle-cpu.sh BUILD_DIR [SECONDS] [RUNS]}
window=${2:-60}
runs=${3:-3}
settle=10 # start-up, port opening and the first polls are left out
com=1 baud=57600 station=1
[ -n "${DISPLAY:-}" ] || { echo "idle-cpu.sh: set DISPLAY (e.g. Xvfb :76 & DISPLAY=:76)" >&2; exit 1; }
[ -n "${EPOCHREALTIME:-}" ] || { echo "idle-cpu.sh: needs bash 5 or later" >&2; exit 1; }

run=$(mktemp -d "${TMPDIR:-/tmp}/kestrion-idle.XXXXXX")
sim=""
app=""
cleanup() {
    for pid in $app $sim ${XEV_PID:-}; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$run"
}
trap cleanup EXIT

# The process's CPU time at one moment: the steady clock and the process's CPU-time clock in ns,
# and utime + stime from /proc/<pid>/stat in clock ticks. The CPU-time clock of a process (what
# clock_getcpuclockid gives) has the id ~pid << 3 | 2 on Linux: the scheduler's count of all its
# threads, those that ended included, which no file under /proc/<pid>/task still holds.
cpu_of() {
    python3 -c 'import sys, time
pid = int(sys.argv[1])
with open(f"/proc/{pid}/stat") as f:
    stat = f.read().rsplit(")", 1)[1].split()
print(time.clock_gettime_ns(time.CLOCK_MONOTONIC), time.clock_gettime_ns(((~pid) << 3) | 2),
      int(stat[11]) + int(stat[12]))' "$1"
}
# All cores' busy and total time since boot, in clock ticks: user nice system idle iowait irq
# softirq steal (guest time is in user and nice already).
machine_ticks() {
    awk '/^cpu / { print $2 + $3 + $4 + $7 + $8 + $9, $2 + $3 + $4 + $5 + $6 + $7 + $8 + $9 }' /proc/stat
}
# The share (percent) of the machine's time between two machine_ticks readings that work other
# than the measured process took: the busy time less the process's CPU time (ns) meanwhile.
others_pct() { # busy_before total_before busy_after total_after own_ns
    awk -v b="$(($3 - $1))" -v t="$(($4 - $2))" -v own="$5" -v hz="$hz" \
        'BEGIN { o = b - own / 1e9 * hz; printf "%.1f", (t > 0 && o > 0 ? 100 * o / t : 0) }'
}
kib_of() { # a VmRSS / VmHWM line of the process, in KiB
    awk -v k="$2:" '$1 == k { print $2 }' "/proc/$1/status"
}
requests_answered() { # the requests the simulated drive answered so far (none without a drive)
    if [ -n "$sim" ]; then grep -c '^->' "$run/drivesim.log" || true; else echo 0; fi
}

# Starts "$@" in the background as $app and waits for the X server to map its first window whose
# title is a line of $1 (any window if $1 is empty); sets window_id and startup_s. With $2 set, that
# window must come with a line of $2 in the program's log, or the program showed another message
# under that title and the script stops. Sets startup_others, the share of the machine other work
# took meanwhile.
start_and_wait_for_window() {
    local want=$1 logged=$2
    shift 2
    # Every top-level window the server maps is reported on the root window as it happens; a
    # property set on the root, seen coming back, shows that xev listens before the program starts.
    coproc XEV { exec xev -root -event substructure -event property; }
    local line="" listening=""
    for _ in $(seq 50); do
        xprop -root -f _KESTRION_IDLE 8s -set _KESTRION_IDLE ready
        while IFS= read -r -t 0.2 line <&"${XEV[0]}"; do
            [[ $line == *_KESTRION_IDLE* ]] && { listening=1; break; }
        done
        [ -z "$listening" ] || break
    done
    [ -n "$listening" ] || { echo "idle-cpu.sh: xev does not report the server's events" >&2; exit 1; }

    local busy_before total_before busy_after total_after own
    read -r busy_before total_before < <(machine_ticks)
    local started=$EPOCHREALTIME mapped="" shown="" id="" deadline=$((SECONDS + 30)) name
    "$@" >"$run/app.log" 2>&1 &
    app=$!
    while [ -z "$id" ]; do
        if ! IFS= read -r -t 1 line <&"${XEV[0]}"; then
            kill -0 "$app" 2>/dev/null || { echo "idle-cpu.sh: $* ended at start-up" >&2; cat "$run/app.log" >&2; exit 1; }
            [ "$SECONDS" -lt "$deadline" ] || { echo "idle-cpu.sh: no window of $* within 30 s" >&2; exit 1; }
            continue
        fi
        case $line in
        MapNotify*) mapped=$EPOCHREALTIME ;; # the next line names the window
        *"event 0x"*", window 0x"*", override"*)
            [ -n "$mapped" ] || continue
            local w=${line##*, window }
            w=${w%%,*}
            [ "$(xdotool getwindowpid "$((w))" 2>/dev/null)" = "$app" ] || { mapped=""; continue; }
            name=$(xdotool getwindowname "$((w))" 2>/dev/null || true)
            if [ -z "$want" ] || grep -qxF -- "$name" <<<"$want"; then
                if [ -n "$logged" ] && ! grep -qF -f <(printf '%s\n' "$logged") "$run/app/Kestrion.log" 2>/dev/null; then
                    echo "idle-cpu.sh: the program showed a message titled \"$name\" that is not the connected one; its log:" >&2
                    cat "$run/app/Kestrion.log" >&2 || true
                    exit 1
                fi
                id=$w
                shown=$mapped
            fi
            mapped=""
            ;;
        esac
    done
    read -r busy_after total_after < <(machine_ticks)
    read -r _ own _ < <(cpu_of "$app")
    startup_others=$(others_pct "$busy_before" "$total_before" "$busy_after" "$total_after" "$own")
    kill "$XEV_PID" 2>/dev/null || true
    wait "$XEV_PID" 2>/dev/null || true
    window_id=$id
    # A locale may write the clock's decimal point as a comma.
    startup_s=$(awk -v a="${started/,/.}" -v b="${shown/,/.}" 'BEGIN { printf "%.4f", b - a }')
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

# Measures $app over the window and prints the readable line and the figures line. The share of
# a core is taken over the steady clock's time between the two readings, not the nominal window.
measure() { # name run
    local clock_before cpu_before ticks_before requests_before clock_after cpu_after ticks_after requests_after rss hwm
    local busy_before total_before busy_after total_after
    read -r busy_before total_before < <(machine_ticks)
    read -r clock_before cpu_before ticks_before < <(cpu_of "$app")
    requests_before=$(requests_answered)
    sleep "$window"
    read -r clock_after cpu_after ticks_after < <(cpu_of "$app")
    read -r busy_after total_after < <(machine_ticks)
    requests_after=$(requests_answered)
    rss=$(kib_of "$app" VmRSS)
    hwm=$(kib_of "$app" VmHWM)
    awk -v name="$1" -v i="$2" -v t=$((ticks_after - ticks_before)) -v hz="$hz" -v w="$window" \
        -v s="$(((clock_after - clock_before) / 1000))" -v ns=$((cpu_after - cpu_before)) \
        -v r=$((requests_after - requests_before)) -v up="$startup_s" -v rss="$rss" -v hwm="$hwm" \
        -v up_others="$startup_others" \
        -v others="$(others_pct "$busy_before" "$total_before" "$busy_after" "$total_after" $((cpu_after - cpu_before)))" \
        'BEGIN {
             s /= 1e6
             printf "%s, run %d: start-up %.3f s; stat %.2f s CPU in %.2f s = %.3f %% of a core; CPU clock %.3f s = %.3f %%; %d requests answered (%.1f/s); resident %.1f MiB, peak %.1f MiB; other work %.1f %% of the machine during the start, %.1f %% during the window\n",
                    name, i, up, t / hz, s, 100 * t / hz / s, ns / 1e9, 100 * ns / 1e9 / s, r, r / s, rss / 1024, hwm / 1024, up_others, others
             printf "figures: %s run=%d window_s=%d startup_s=%.4f stat_pct=%.4f cpu_pct=%.4f requests_per_s=%.2f rss_mib=%.2f peak_mib=%.2f startup_others_pct=%.1f others_pct=%.1f\n",
                    name, i, w, up, 100 * t / hz / s, 100 * ns / 1e9 / s, r / s, rss / 1024, hwm / 1024, up_others, others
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
# The "connected" message's title, which other messages share, and its text, which the program
# logs as it shows the message, in every language (the port search's window comes first).
message_titles=$(sed -n 's/^IDS_SysParam_2=//p' "$source_dir"/appdir/Language/*.ini | tr -d '\r"')
connected_texts=$(sed -n 's/^IDS_SysParam_3=//p' "$source_dir"/appdir/Language/*.ini | tr -d '\r"' |
    while IFS= read -r format; do [ -z "$format" ] || printf -- "$format\n" "$com" "$baud" "$station"; done)
printf '[SerialComm]\nCOM%d=%s\n' "$com" "$run/drive" >"$run/ports.ini"
export KESTRION_COMMAP="$run/ports.ini"
for i in $(seq "$runs"); do
    "$build/tools/drivesim/kx-drivesim" --link "$run/drive" --baud "$baud" --station "$station" \
        --data-dir "$build/Kestrion/data" --verbose >"$run/drivesim.log" 2>&1 &
    sim=$!
    for _ in $(seq 50); do
        grep -q '^kx-drivesim: .* on ' "$run/drivesim.log" && break
        sleep 0.1
    done
    fresh_program
    start_and_wait_for_window "$message_titles" "$connected_texts" env HOME="$run/home" "$run/app/Kestrion"
    close_message
    if [ -n "${IDLE_CLICK:-}" ]; then sleep 1; xdotool mousemove $IDLE_CLICK click 1; fi
    sleep "$settle"
    measure program "$i"
    stop_all

    start_and_wait_for_window "" "" "$build/bench/bare_window"
    sleep "$settle"
    measure bare_window "$i"
    stop_all
done
