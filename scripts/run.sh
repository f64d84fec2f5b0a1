#!/usr/bin/env bash
# Sets up, builds and runs Kestrion against the simulated drive on a pseudo-terminal.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRION_SANITIZE=OFF >/dev/null
# Only what a run needs: the program with its staged folder (settings, languages, databases,
# manuals) and the simulated drive; the tests and benchmarks are left to scripts/test.sh.
cmake --build build --target Kestrion handbook kx-drivesim

# The drive answers at the port, baud and station the program's settings name (COM1, 57600 and
# station 1 until they are changed).
setting() {
    local value=""
    [ -f build/Kestrion/config.ini ] &&
        value=$(sed -n "s/^[[:space:]]*$1[[:space:]]*=[[:space:]]*\([0-9]*\).*/\1/p" build/Kestrion/config.ini | head -n1)
    echo "${value:-$2}"
}
com=$(setting ComNum 1)
baud=$(setting ComBaud 57600)
station=$(setting ModAddr 1)

run=$(mktemp -d "${TMPDIR:-/tmp}/kestrion-run.XXXXXX")
sim=""
cleanup() {
    if [ -n "$sim" ]; then
        kill "$sim" 2>/dev/null || true
        wait "$sim" 2>/dev/null || true
    fi
    rm -rf "$run"
}
trap cleanup EXIT

# The drive takes its parameter registers from the model's database in the program folder.
build/tools/drivesim/kx-drivesim --link "$run/drive" --baud "$baud" --station "$station" \
    --data-dir build/Kestrion/data >"$run/drivesim.log" 2>&1 &
sim=$!
for _ in $(seq 50); do
    grep -qs '^kx-drivesim: .* on ' "$run/drivesim.log" && break
    kill -0 "$sim" 2>/dev/null || { cat "$run/drivesim.log" >&2; exit 1; }
    sleep 0.1
done
grep '^kx-drivesim: .* on ' "$run/drivesim.log" || { echo "run.sh: the simulated drive did not start" >&2; exit 1; }

printf '[SerialComm]\nCOM%s=%s\n' "$com" "$run/drive" >"$run/ports.ini"
export KESTRION_COMMAP="$run/ports.ini"
build/Kestrion/Kestrion "$@"
