# Shared helpers of the test stages; sourced, never run.
# Everything is built under build/ci/ of the checkout, so a test run never touches other build folders.

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=$ROOT/build/ci
JOBS=$(nproc)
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
    cmake --build "$dir" -j"$JOBS" "${targets[@]}"
}

# The pyenv CPythons 3.9 and later, one per minor version (the newest patch release), oldest first.
cpython_interpreters() {
    local dir minor best
    for minor in $(ls -d /root/.pyenv/versions/3.* 2>/dev/null | sed -n 's#.*/3\.\([0-9]*\)\..*#\1#p' | sort -un); do
        [ "$minor" -ge 9 ] || continue
        best=$(ls -d /root/.pyenv/versions/3."$minor".* | sort -V | tail -n 1)
        [ -x "$best/bin/python3" ] && echo "$best/bin/python3"
    done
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
