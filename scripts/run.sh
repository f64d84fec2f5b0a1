#!/usr/bin/env bash
# Sets up, builds and runs Kestrion against the simulated drive on a pseudo-terminal.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build
exec build/Kestrion/Kestrion "$@"
