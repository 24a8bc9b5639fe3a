#!/usr/bin/env bash
# The sdist and the wheels of scripts/build_wheels.sh, each wheel installed into a fresh venv with no
# compiler reachable (PATH holds only the venv's bin, CC and CXX are false; --no-index and
# --only-binary leave pip nothing to build) with numpy and networkx as wheels from the package index,
# then the smoke test of tests/packaging/smoke.py; the sdist built and installed with the compiler,
# from scratch as a user's pip does, then the same test. The wheels' build trees are kept in
# build/ci/wheels, so a rerun rebuilds only what changed.
set -euo pipefail
source "$(dirname "$0")/common.sh"

dist=$BUILD/dist
FACETRY_WHEEL_WORK=$BUILD/wheels bash "$ROOT/scripts/build_wheels.sh" "$dist"
version=$(grep -m1 '^version = ' "$ROOT/pyproject.toml" | cut -d'"' -f2)

outside=$(mktemp -d "$BUILD/wheel-smoke.XXXXXX")
trap 'rm -rf "$outside"' EXIT

# smoke_test VENV: the smoke test and the command, with nothing but the venv on PATH.
smoke_test() {
    (cd "$outside" && env PATH="$1/bin" CC=false CXX=false "$1/bin/python" "$ROOT/tests/packaging/smoke.py" "$ROOT/examples/data")
}

collect_cpython_interpreters
interpreters+=("$(command -v pypy3)")
for base in "${interpreters[@]}"; do
    tag=$(interpreter_tag "$base")
    wheels=("$dist"/facetry-"$version"-"$tag"-*.whl)
    [ -f "${wheels[0]}" ] || { echo "no wheel for $tag in $dist" >&2; exit 1; }
    header "wheel $(basename "${wheels[0]}") without a compiler"
    venv=$BUILD/wheel-venv-$tag
    rm -rf "$venv"
    "$base" -m venv "$venv"
    "$venv/bin/python" -m pip install -q --disable-pip-version-check --only-binary :all: numpy networkx
    env PATH="$venv/bin" CC=false CXX=false "$venv/bin/python" -c '
import shutil, sys
found = [tool for tool in ("cc", "c++", "gcc", "g++", "clang", "clang++", "cmake") if shutil.which(tool)]
sys.exit(f"a compiler is reachable: {found}" if found else None)'
    env PATH="$venv/bin" CC=false CXX=false "$venv/bin/python" -m pip install -q --disable-pip-version-check \
        --no-index --find-links "$dist" --only-binary :all: "${wheels[0]}"
    smoke_test "$venv"
    rm -rf "$venv"  # numpy and networkx take 100 MB a venv
done

newest=$(cpython_interpreters | tail -n 1)
header "sdist facetry-$version.tar.gz built and installed ($(interpreter_tag "$newest"))"
venv=$BUILD/wheel-venv-sdist
rm -rf "$venv"
"$newest" -m venv "$venv"
"$venv/bin/python" -m pip install -q --disable-pip-version-check --only-binary :all: numpy networkx
"$venv/bin/python" -m pip install -q --disable-pip-version-check --no-binary facetry "$dist/facetry-$version.tar.gz"
smoke_test "$venv"
rm -rf "$venv"
