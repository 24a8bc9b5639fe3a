#!/usr/bin/env bash
# install_deps.sh [STAGE...]: installs from Debian (apt, so as root) what the named test stages need,
# all stages when none is named, and skips apt entirely when everything is already there.
# GoogleTest for the C++ tests; PyPy with Debian's pure-Python pytest and hypothesis (PyPy has no
# pytest package of its own); the armhf cross compiler and emulator; clang 16 with its sanitizer and
# libFuzzer runtimes (clang 14 lacks the builtin that libstdc++ 12 needs for std::source_location).
set -euo pipefail

declare -A STAGE_PACKAGES=(
    [cpp]="g++ libgtest-dev"
    [cpython]="g++ python3-dev python3-venv"
    [pypy]="g++ pypy3 pypy3-dev pypy3-venv python3-pytest python3-hypothesis python3-exceptiongroup python3-tomli"
    [armhf]="g++-arm-linux-gnueabihf qemu-user-static"
    [python-asan]="g++ python3-dev python3-venv"
    [fuzz]="clang-16 libclang-rt-16-dev"
    [docs]="g++ python3-dev python3-venv"
    [wheels]="g++ python3-dev python3-venv pypy3 pypy3-dev pypy3-venv"
)
stages=("$@")
[ "${#stages[@]}" -gt 0 ] || stages=("${!STAGE_PACKAGES[@]}")

packages=()
for stage in "${stages[@]}"; do
    read -r -a listed <<<"${STAGE_PACKAGES[$stage]:?unknown stage $stage}"
    packages+=("${listed[@]}")
done
command -v cmake >/dev/null || packages+=(cmake)
command -v ninja >/dev/null || packages+=(ninja-build)

missing=()
for p in $(printf '%s\n' "${packages[@]}" | sort -u); do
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
