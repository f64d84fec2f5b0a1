#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demo need, and any named as arguments.
# Quiet and idempotent: nothing happens when everything is there.
set -euo pipefail
packages=(cmake ninja-build g++ ccache pkg-config qt6-base-dev libgtest-dev libgmock-dev libbenchmark-dev
          libsqlite3-dev libfmt-dev libusb-1.0-0-dev mbpoll fonts-wqy-microhei fonts-arphic-uming fonts-dejavu-core
          qt6-translations-l10n qt6-svg-dev clang libclang-rt-dev dfu-util srecord
          poppler-utils # pdftotext: the manual test reads the laid-out PDFs
          libmodbus-dev) # libmodbus: only the client comparison benchmark uses it
packages+=("$@") # a script's own needs beside them (scripts/bench.sh: the X server and tools)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
