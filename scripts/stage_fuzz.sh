#!/usr/bin/env bash
# libFuzzer harnesses (fuzz/*.cpp), each for a bounded time, all at once. Inputs found are kept in
# the build tree, never in the seed corpus; a crash, leak, sanitizer report or mismatch with the
# brute-force reference fails the stage and leaves the offending input beside the logs.
set -euo pipefail
source "$(dirname "$0")/common.sh"

seconds=${FACETRY_FUZZ_SECONDS:-30}
# Debian's clang 16 where present, else the clang++ on PATH; FACETRY_FUZZ_CXX names another.
compiler=${FACETRY_FUZZ_CXX:-$(command -v clang++-16 || command -v clang++ || echo clang++-16)}
header "libFuzzer harnesses, ${seconds} s each ($compiler)"
dir=$BUILD/fuzz
configure_and_build "$dir" -- -DCMAKE_CXX_COMPILER="$compiler" -DFACETRY_BUILD_FUZZERS=ON -DFACETRY_BUILD_MODULE=OFF

pids=() names=()
for source in "$ROOT"/fuzz/*.cpp; do
    name=$(basename "$source" .cpp)
    work=$dir/runs/$name
    rm -rf "$work"; mkdir -p "$work/found"
    # The first corpus folder receives new inputs; the seeds are only read.
    "$dir/$name" "$work/found" "$ROOT/fuzz/corpus/$name" -max_total_time="$seconds" -max_len=512 \
        -print_final_stats=1 -artifact_prefix="$work/" >"$work/log" 2>&1 &
    pids+=($!) names+=("$name")
done

failed=0
for i in "${!pids[@]}"; do
    work=$dir/runs/${names[$i]}
    if wait "${pids[$i]}"; then
        echo "${names[$i]}: $(grep -m1 -E '^#[0-9]+[[:space:]]+DONE' "$work/log")"
    else
        failed=1
        echo "${names[$i]}: FAILED; last lines of $work/log:"
        tail -n 40 "$work/log"
        for input in "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$work"/oom-*; do
            [ -e "$input" ] && echo "reproduce with: $dir/${names[$i]} $input"
        done
    fi
done
exit "$failed"
