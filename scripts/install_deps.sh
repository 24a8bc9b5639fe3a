#!/usr/bin/env bash
# install_deps.sh [STAGE...]: what the named test stages need, all stages when none is named, as Debian
# packages: GoogleTest for the C++ tests; PyPy with Debian's pure-Python pytest and hypothesis (PyPy
# has no pytest package of its own); the armhf cross compiler and emulator; clang 16 with its
# sanitizer and libFuzzer runtimes (clang 14 lacks the builtin that libstdc++ 12 needs for
# std::source_location). Where dpkg and apt-get exist, only the missing packages are installed (as
# root, or through sudo), and apt is not called when none is missing. Elsewhere nothing is installed:
# the stages use the tools on PATH, and CMake names whatever it does not find.
set -euo pipefail

packages_of() {
    case $1 in
        cpp) echo "g++ libgtest-dev" ;;
        cpython) echo "g++ python3-dev python3-venv" ;;
        pypy) echo "g++ pypy3 pypy3-dev pypy3-venv python3-pytest python3-hypothesis python3-exceptiongroup python3-tomli" ;;
        armhf) echo "g++-arm-linux-gnueabihf qemu-user-static" ;;
        python-asan) echo "g++ python3-dev python3-venv" ;;
        fuzz) echo "clang-16 libclang-rt-16-dev" ;;
        docs) echo "g++ python3-dev python3-venv" ;;
        wheels) echo "g++ python3-dev python3-venv pypy3 pypy3-dev pypy3-venv" ;;
        *) echo "unknown stage $1" >&2; return 1 ;;
    esac
}

[ "$#" -gt 0 ] || set -- cpp cpython pypy armhf python-asan fuzz docs wheels
packages=()
for stage in "$@"; do
    listed=$(packages_of "$stage")
    for p in $listed; do packages+=("$p"); done
done
command -v cmake >/dev/null || packages+=(cmake)
command -v ninja >/dev/null || packages+=(ninja-build)

if ! command -v dpkg-query >/dev/null || ! command -v apt-get >/dev/null; then
    echo "no apt here: the stages use the tools on PATH (as Debian packages: $(printf '%s\n' "${packages[@]}" | sort -u | tr '\n' ' '))"
    exit 0
fi

missing=()
for p in $(printf '%s\n' "${packages[@]}" | sort -u); do
    dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null | grep -qx installed || missing+=("$p")
done
if [ "${#missing[@]}" -eq 0 ]; then
    echo "all Debian packages present"
    exit 0
fi
echo "installing: ${missing[*]}"
as_root=(env DEBIAN_FRONTEND=noninteractive)
if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "not root and no sudo: install ${missing[*]}" >&2; exit 1; }
    as_root=(sudo "${as_root[@]}")
fi
"${as_root[@]}" apt-get update -q >/dev/null
"${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}" >/dev/null
