#!/usr/bin/env bash
# The analysis layer with all its optional inputs and plots (numpy, networkx, pandas, matplotlib) on
# the newest CPython, the examples of its docstrings and pages, and the documentation built with Sphinx, warnings as
# errors. Those heavy packages are installed here only: elsewhere the tests that need them skip, so
# the other Python stages stay light.
set -euo pipefail
source "$(dirname "$0")/common.sh"
source "$(dirname "$0")/python_env.sh"

base=$(cpython_interpreters | tail -n 1)
[ -n "$base" ] || { echo "no CPython 3.9+ found: none under pyenv, no python3.9 ... python3.20 on PATH" >&2; exit 1; }
tag=cp$("$base" -c 'import sys; print("%d%d" % sys.version_info[:2])')
venv=$BUILD/venv-docs-$tag
make_venv "$base" "$venv"
"$venv/bin/python" -m pip install -q --disable-pip-version-check \
    --config-settings=build-dir="$BUILD/skbuild-docs-$tag" "${ROOT}[test,docs]"

outside=$(mktemp -d "$BUILD/docs-run.XXXXXX")
trap 'rm -rf "$outside"' EXIT
header "analysis layer with numpy, networkx, pandas and matplotlib (CPython $("$base" -c 'import platform; print(platform.python_version())'))"
(cd "$outside" && MPLBACKEND=Agg "$venv/bin/python" -m pytest -q -rs -p no:cacheprovider "$ROOT/tests/python/analysis" \
    && "$venv/bin/python" -m pytest -q -p no:cacheprovider --doctest-modules --pyargs facetry_analysis)
# The examples of the documentation pages, run from the root where the tutorial's data files are.
(cd "$ROOT" && MPLBACKEND=Agg "$venv/bin/python" -m pytest -q -p no:cacheprovider --doctest-glob="*.rst" docs)

header "documentation (Sphinx, warnings are errors)"
rm -rf "$BUILD/docs"
MPLBACKEND=Agg "$venv/bin/python" -m sphinx -W --keep-going -q -b html "$ROOT/docs" "$BUILD/docs/html"
echo "documentation built in $BUILD/docs/html"
