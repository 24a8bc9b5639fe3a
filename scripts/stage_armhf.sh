#!/usr/bin/env bash
# 32-bit ARM hard-float: the C++ unit tests and the Python suite cross-built for Debian armhf and run
# under qemu-arm-static against a sysroot of Debian's armhf packages (armhf-sysroot.sh; no chroot,
# no binfmt). The Python suite runs on armhf CPython 3.11 and armhf PyPy 3.9 with Debian's pytest and
# hypothesis (and, for CPython, numpy and so the engine) from the sysroot, with FACETRY_EMULATED=1 (a child interpreter would be the host's, so
# tests that spawn one skip) and FACETRY_QUICK_TESTS=1 (fewer hypothesis examples: emulation is slow).
set -euo pipefail
source "$(dirname "$0")/common.sh"

packages=(python3.11-minimal libpython3.11-stdlib libpython3.11-dev pypy3 pypy3-dev libstdc++6 libgtest-dev
          python3-pytest python3-hypothesis python3-exceptiongroup python3-tomli python3-numpy)
armhf=$BUILD/armhf
export ARMHF_SYSROOT=$armhf/sysroot
S=$ARMHF_SYSROOT

header "armhf sysroot"
if [ -d "$S" ] && [ "$(cat "$armhf/packages" 2>/dev/null)" = "${packages[*]}" ]; then
    echo "reusing $S"
else
    rm -f "$armhf/packages"
    sh "$ROOT/scripts/armhf-sysroot.sh" "$armhf" "${packages[@]}"
    echo "${packages[*]}" >"$armhf/packages"
fi
# Debian points libblas.so.3 and liblapack.so.3, which numpy loads, at an implementation through
# update-alternatives, which unpacking does not run.
for lib in blas lapack; do
    ln -sfn "$lib/lib$lib.so.3" "$S/usr/lib/arm-linux-gnueabihf/lib$lib.so.3"
done
emulated() { qemu-arm-static -L "$S" "$@"; }
emulated "$S/usr/bin/python3.11" -c 'import platform, struct; print("armhf CPython:", platform.machine(), 8 * struct.calcsize("P"), "bit")'

cross=(-DCMAKE_TOOLCHAIN_FILE="$ROOT/scripts/armhf.cmake" -DFACETRY_BUILD_TESTS=ON)

header "C++ unit tests on armhf (qemu)"
configure_and_build "$BUILD/arm-cpp" -- "${cross[@]}" -DFACETRY_BUILD_MODULE=OFF
ctest --test-dir "$BUILD/arm-cpp" -j"$JOBS" --output-on-failure

# nanobind's CMake files and sources for the engine, from the release that pyproject.toml's build
# requirement admits.
requirement=$(nanobind_requirement)
nanobind=$armhf/nanobind
if [ "$(cat "$nanobind/requirement" 2>/dev/null)" != "$requirement" ]; then
    rm -rf "$nanobind" && mkdir -p "$nanobind"
    host_python=$(cpython_interpreters | tail -n 1)
    "$host_python" -m pip download -q --disable-pip-version-check --no-deps --only-binary=:all: -d "$nanobind" \
        "$requirement"
    "$host_python" -m zipfile -e "$nanobind"/nanobind-*.whl "$nanobind"
    echo "$requirement" >"$nanobind/requirement"
fi

# One interpreter: TAG EXECUTABLE INCLUDE_DIR [engine]. With `engine`, the engine is built too, its
# interpreter queries answered by the emulated interpreter, and the analysis layer is run from beside
# it (numpy is Debian's, for CPython only).
python_suite_on() {
    local tag=$1 exe=$2 include=$3 engine=${4:-} suffix soabi dir=$BUILD/arm-$1
    suffix=$(emulated "$S/usr/bin/$exe" -c 'import sysconfig; print(sysconfig.get_config_var("EXT_SUFFIX"))')
    soabi=${suffix#.}; soabi=${soabi%.so}
    mkdir -p "$dir"
    printf '#!/bin/sh\nexec qemu-arm-static -L "%s" "%s" "$@"\n' "$S" "$S/usr/bin/$exe" >"$dir/python"
    chmod +x "$dir/python"
    # CMake takes the suffix from the SOABI it is given: the full one.
    local targets=(facetry facetry_testing) settings=("${cross[@]}" -DPython_INCLUDE_DIR="$S/usr/include/$include"
        -DPython_SOABI="$soabi") path=$dir:$dir/testing:$ROOT/python
    if [ "$engine" = engine ]; then
        targets+=(facetry_engine)
        settings+=(-DPython_EXECUTABLE="$dir/python" -Dnanobind_DIR="$nanobind/nanobind/cmake")
        path=$dir:$dir/testing
    fi
    configure_and_build "$dir" "${targets[@]}" -- "${settings[@]}"
    ls "$dir"/facetry"$suffix" "$dir"/testing/facetry_testing"$suffix" >/dev/null
    if [ "$engine" = engine ]; then
        ls "$dir"/facetry_analysis/_engine"$suffix" >/dev/null
        stage_analysis_layer "$dir"
    else
        echo "Debian's numpy is built for CPython only: for armhf $exe the engine is not built, and tests/python/engine and tests/python/analysis skip"
    fi
    PYTHONPATH=$path FACETRY_EMULATED=1 FACETRY_QUICK_TESTS=1 run_python_suite "$dir/python"
}

header "Python suite on armhf CPython 3.11 (qemu)"
python_suite_on cp311 python3.11 python3.11 engine

header "Python suite on armhf PyPy 3.9 (qemu)"
python_suite_on pp39 pypy3 pypy3.9
