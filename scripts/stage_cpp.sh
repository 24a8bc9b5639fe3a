#!/usr/bin/env bash
# C++ unit tests of the core (GoogleTest through ctest): a plain build, then one instrumented with
# AddressSanitizer and UndefinedBehaviorSanitizer.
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
