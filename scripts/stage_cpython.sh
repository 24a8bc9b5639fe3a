#!/usr/bin/env bash
# The Python suite on every CPython 3.9+ found (pyenv's, or python3.N on PATH): the module installed into a fresh venv with
# `pip install .`, the test-only extension built with CMake for the same interpreter beside it.
set -euo pipefail
source "$(dirname "$0")/common.sh"
source "$(dirname "$0")/python_env.sh"

collect_cpython_interpreters
[ "${#interpreters[@]}" -gt 0 ] || { echo "no CPython 3.9+ found: none under pyenv, no python3.9 ... python3.20 on PATH" >&2; exit 1; }

for base in "${interpreters[@]}"; do
    tag=cp$("$base" -c 'import sys; print("%d%d" % sys.version_info[:2])')
    header "Python suite on CPython $("$base" -c 'import platform; print(platform.python_version())')"
    venv=$BUILD/venv-$tag
    make_venv "$base" "$venv"
    install_module "$venv" "$tag"
    build_testing_module "$venv/bin/python" "$BUILD/$tag"
    PYTHONPATH=$(testing_dir "$BUILD/$tag") run_python_suite "$venv/bin/python"
    last_venv=$venv
done

header "README commands with the installed module (CPython)"
(cd "$BUILD" && "$last_venv/bin/facetry" simplices "$ROOT/examples/data/sgb-lesmis.simplices" --timed \
    && "$last_venv/bin/facetry" persistence "$ROOT/examples/data/karate.edges" --max-q 4)
