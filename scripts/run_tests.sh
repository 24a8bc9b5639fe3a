#!/usr/bin/env bash
# Every test of the project: installs what they need (Debian packages through apt, so it runs as root),
# then runs the stages in order and fails at the first failure. `bash scripts/run_tests.sh STAGE...` runs only the stages named (see STAGES below).
# Builds go to build/ci/ (about 1.1 GB after a full run; `rm -rf build/ci` frees it); FACETRY_FUZZ_SECONDS
# sets each fuzzer's time (default 30).
set -euo pipefail
cd "$(dirname "$0")/.."

STAGES=(cpp cpython pypy armhf python-asan fuzz docs wheels)
declare -A SCRIPT=(
    [cpp]=stage_cpp.sh                  # GoogleTest, natively and under ASan + UBSan
    [cpython]=stage_cpython.sh          # Python suite on every CPython 3.9+ (pip install .)
    [pypy]=stage_pypy.sh                # Python suite on Debian's PyPy 3.9
    [armhf]=stage_armhf.sh              # C++ and Python suites cross-built for armhf, under qemu
    [python-asan]=stage_python_asan.sh  # Python suite against an ASan/UBSan/LSan build of the module
    [fuzz]=stage_fuzz.sh                # libFuzzer harnesses against brute force
    [docs]=stage_docs.sh                # analysis layer with its optional packages; Sphinx, -W
    [wheels]=stage_wheels.sh            # sdist and manylinux wheels, each installed without a compiler
)

selected=("$@")
[ "${#selected[@]}" -gt 0 ] || selected=("${STAGES[@]}")
for stage in "${selected[@]}"; do
    [ -n "${SCRIPT[$stage]:-}" ] || { echo "unknown stage '$stage'; stages: ${STAGES[*]}" >&2; exit 2; }
done

start=$SECONDS
bash scripts/install_deps.sh "${selected[@]}"  # only what the chosen stages need
timings=("dependencies: $((SECONDS - start)) s")
for stage in "${selected[@]}"; do
    began=$SECONDS
    bash "scripts/${SCRIPT[$stage]}"
    timings+=("$stage: $((SECONDS - began)) s")
done

printf '\n==================== all stages passed ====================\n'
printf '  %s\n' "${timings[@]}" "total: $((SECONDS - start)) s"
