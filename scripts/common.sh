# shellcheck shell=bash
# Shared helpers of the test stages; sourced, never run.
# Everything is built under build/ci/ of the checkout, so a test run never touches other build folders.

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=$ROOT/build/ci
JOBS=$(nproc 2>/dev/null || getconf _NPROCESSORS_ONLN)
mkdir -p "$BUILD"

# The interpreters in this environment default to PYTHONDONTWRITEBYTECODE=1; cached bytecode saves
# much of the start-up time under emulation and costs nothing elsewhere.
unset PYTHONDONTWRITEBYTECODE

header() {
    printf '\n==================== %s [%s] ====================\n' "$*" "$(date +%T)"
}

# configure_and_build BUILD_DIR TARGET... -- CMAKE_ARGS...
configure_and_build() {
    local dir=$1; shift
    local targets=()
    while [ "$#" -gt 0 ] && [ "$1" != -- ]; do targets+=(--target "$1"); shift; done
    [ "$#" -gt 0 ] && shift
    cmake -S "$ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >"$dir.configure.log" 2>&1 \
        || { cat "$dir.configure.log"; return 1; }
    cmake --build "$dir" -j"$JOBS" ${targets[@]+"${targets[@]}"}  # (an empty array is unset to bash < 4.4)
}

# The CPythons 3.9 and later, one per minor version, oldest first: pyenv's newest patch release of
# each when pyenv is present, else python3.N on PATH.
cpython_interpreters() {
    local minor exe versions=${PYENV_ROOT:-$HOME/.pyenv}/versions
    for minor in $(seq 9 20); do
        exe=$(newest_patch_release "$versions" "$minor")
        if [ -n "$exe" ] && [ -x "$exe/bin/python3" ]; then
            exe=$exe/bin/python3
        else
            exe=$(command -v "python3.$minor" || true)
        fi
        [ -n "$exe" ] && "$exe" -c 'import platform, sys; sys.exit(platform.python_implementation() != "CPython")' \
            2>/dev/null && echo "$exe"
    done
    return 0
}

# newest_patch_release VERSIONS_DIR MINOR: the folder VERSIONS_DIR/3.MINOR.P with the largest P, if any.
newest_patch_release() {
    local dir patch best=-1 found=
    for dir in "$1"/3."$2".*; do
        patch=${dir##*/3."$2".}
        case $patch in '' | *[!0-9]*) continue ;; esac
        if [ "$patch" -gt "$best" ]; then best=$patch found=$dir; fi
    done
    [ -n "$found" ] && echo "$found"
    return 0
}

# collect_cpython_interpreters: the same list in the array `interpreters` (bash 3 has no mapfile).
collect_cpython_interpreters() {
    local exe IFS='
'
    interpreters=()
    for exe in $(cpython_interpreters); do interpreters+=("$exe"); done
}

# interpreter_tag PYTHON: the interpreter's wheel tag prefix, cp39 ... cp313 or pp39.
interpreter_tag() {
    "$1" -c 'import sys; print(("pp" if sys.implementation.name == "pypy" else "cp") + "%d%d" % sys.version_info[:2])'
}

# run_python_suite PYTHON [PYTEST_ARGS...]: the whole suite, from a folder outside the source tree so
# that the module under test comes from site-packages or PYTHONPATH, never from the checkout.
run_python_suite() {
    local python=$1; shift
    local outside
    outside=$(mktemp -d "$BUILD/pytest-run.XXXXXX")
    local status=0
    (cd "$outside" && "$python" -m pytest -q -rs -p no:cacheprovider "$@" "$ROOT/tests/python") || status=$?
    rm -rf "$outside"
    return $status
}

# The nanobind release range of pyproject.toml's build requirement, for builds outside pip's.
nanobind_requirement() {
    grep -o '"nanobind[^"]*"' "$ROOT/pyproject.toml" | tr -d '"'
}

# stage_analysis_layer BUILD_DIR: the analysis layer's sources beside the engine that CMake built into
# BUILD_DIR/facetry_analysis, so that BUILD_DIR on PYTHONPATH gives the package with its engine.
stage_analysis_layer() {
    cp "$ROOT"/python/facetry_analysis/*.py "$ROOT"/python/facetry_analysis/py.typed "$1/facetry_analysis/"
}
