#!/usr/bin/env bash
# C++ unit tests of the core (GoogleTest through ctest): a plain build, one instrumented with
# AddressSanitizer and UndefinedBehaviorSanitizer, one with ThreadSanitizer (where it runs here), one
# with a weak hash; and a configure with the
# oldest CMake the build declares.
set -euo pipefail
source "$(dirname "$0")/common.sh"

header "C++ unit tests"
configure_and_build "$BUILD/cpp" -- -DFACETRY_BUILD_TESTS=ON -DFACETRY_BUILD_MODULE=OFF
ctest --test-dir "$BUILD/cpp" -j"$JOBS" --output-on-failure

header "C++ unit tests under AddressSanitizer + UndefinedBehaviorSanitizer"
configure_and_build "$BUILD/cpp-asan" -- -DFACETRY_BUILD_TESTS=ON -DFACETRY_BUILD_MODULE=OFF -DFACETRY_SANITIZE=ON
ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1:check_initialization_order=1 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir "$BUILD/cpp-asan" -j"$JOBS" --output-on-failure

# ThreadSanitizer needs its runtime and a memory layout it accepts (some kernels' address randomisation
# is not): a one-line program decides, and the build is skipped where it cannot run.
header "C++ unit tests under ThreadSanitizer"
tsan_probe="$BUILD/tsan-probe"
if echo 'int main() { return 0; }' | c++ -x c++ -fsanitize=thread -o "$tsan_probe" - 2>/dev/null && "$tsan_probe" 2>/dev/null; then
    configure_and_build "$BUILD/cpp-tsan" -- -DFACETRY_BUILD_TESTS=ON -DFACETRY_BUILD_MODULE=OFF -DFACETRY_THREAD_SANITIZE=ON
    TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 ctest --test-dir "$BUILD/cpp-tsan" -j"$JOBS" --output-on-failure
else
    echo "ThreadSanitizer does not run on this machine: skipped"
fi

header "C++ unit tests with a weak hash (every key collides: the branches that tell keys apart)"
configure_and_build "$BUILD/cpp-weak-hash" -- -DFACETRY_BUILD_TESTS=ON -DFACETRY_BUILD_MODULE=OFF -DFACETRY_WEAK_HASH=ON
ctest --test-dir "$BUILD/cpp-weak-hash" -j"$JOBS" --output-on-failure

# CMakeLists.txt declares the oldest CMake it supports: configure (module and tests) with exactly that one.
minimum=$(sed -n 's/^cmake_minimum_required(VERSION \([0-9.]*\)).*/\1/p' "$ROOT/CMakeLists.txt")
header "Configure with the declared minimum CMake $minimum"
[ -x "$BUILD/cmake-$minimum/bin/cmake" ] || {
    python3 -m venv "$BUILD/cmake-$minimum"
    "$BUILD/cmake-$minimum/bin/python" -m pip install -q --disable-pip-version-check "cmake==$minimum.*"
}
rm -rf "$BUILD/cpp-cmake-$minimum"
"$BUILD/cmake-$minimum/bin/cmake" -S "$ROOT" -B "$BUILD/cpp-cmake-$minimum" -G Ninja -DFACETRY_BUILD_TESTS=ON \
    -DPython_EXECUTABLE="$(command -v python3)" >"$BUILD/cpp-cmake-$minimum.log" 2>&1 \
    || { cat "$BUILD/cpp-cmake-$minimum.log"; exit 1; }
"$BUILD/cmake-$minimum/bin/cmake" --version | head -n 1
