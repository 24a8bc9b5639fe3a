#!/usr/bin/env bash
# Every test of the project: installs what the stages need where it is missing (Debian packages through
# apt, where apt exists), then runs the stages in order and fails at the first failure.
# `bash scripts/run_tests.sh STAGE...` runs only the stages named. Stage NAME runs
# scripts/stage_NAME.sh (with _ for -):
#   cpp          GoogleTest, natively and under ASan + UBSan
#   cpython      Python suite on every CPython 3.9+ (pip install .)
#   pypy         Python suite on Debian's PyPy 3.9
#   armhf        C++ and Python suites cross-built for armhf, under qemu
#   python-asan  Python suite against an ASan/UBSan/LSan build of the module
#   fuzz         libFuzzer harnesses against brute force
#   docs         analysis layer with its optional packages; Sphinx, -W
#   wheels       sdist and manylinux wheels, each installed without a compiler
# Builds go to build/ci/ (`rm -rf build/ci` frees it); FACETRY_FUZZ_SECONDS sets each fuzzer's time
# (default 30) and FACETRY_FUZZ_CXX its compiler (clang++-16, else clang++). Bash 3.2 and POSIX tools suffice for the stages that can run elsewhere (cpp, cpython, fuzz).
set -euo pipefail
cd "$(dirname "$0")/.."

STAGES=(cpp cpython pypy armhf python-asan fuzz docs wheels)

selected=("$@")
[ "${#selected[@]}" -gt 0 ] || selected=("${STAGES[@]}")
for stage in "${selected[@]}"; do
    case " ${STAGES[*]} " in
        *" $stage "*) ;;
        *) echo "unknown stage '$stage'; stages: ${STAGES[*]}" >&2; exit 2 ;;
    esac
done

start=$SECONDS
bash scripts/install_deps.sh "${selected[@]}"  # only what the chosen stages need
timings=("dependencies: $((SECONDS - start)) s")
for stage in "${selected[@]}"; do
    began=$SECONDS
    bash "scripts/stage_${stage//-/_}.sh"
    timings+=("$stage: $((SECONDS - began)) s")
done

printf '\n==================== all stages passed ====================\n'
printf '  %s\n' "${timings[@]}" "total: $((SECONDS - start)) s"
