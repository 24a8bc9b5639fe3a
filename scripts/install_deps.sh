#!/usr/bin/env bash
# Installs what the test stages need from Debian: GoogleTest, PyPy with Debian's pure-Python pytest and
# hypothesis (PyPy has no pytest package of its own), the armhf cross compiler and emulator, and clang 16
# with its sanitizer and libFuzzer runtimes (clang 14 lacks the builtin that libstdc++ 12 needs for
# std::source_location). Skips apt entirely when everything is already there.
set -euo pipefail

packages=(g++ libgtest-dev pypy3 pypy3-dev pypy3-venv
          python3-pytest python3-hypothesis python3-exceptiongroup python3-tomli
          g++-arm-linux-gnueabihf qemu-user-static clang-16 libclang-rt-16-dev)
command -v cmake >/dev/null || packages+=(cmake)
command -v ninja >/dev/null || packages+=(ninja-build)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null | grep -qx installed || missing+=("$p")
done
if [ "${#missing[@]}" -eq 0 ]; then
    echo "all Debian packages present"
    exit 0
fi
echo "installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -q >/dev/null
apt-get install -y -q --no-install-recommends "${missing[@]}" >/dev/null
