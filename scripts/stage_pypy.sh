#!/usr/bin/env bash
# The Python suite on Debian's PyPy 3.9, installed the same way as on CPython.
set -euo pipefail
source "$(dirname "$0")/common.sh"
source "$(dirname "$0")/python_env.sh"

header "Python suite on PyPy $(pypy3 -c 'import sys; print("%d.%d.%d" % sys.pypy_version_info[:3])')"
venv=$BUILD/venv-pp39
make_venv "$(command -v pypy3)" "$venv"
install_module "$venv" pp39
build_testing_module "$venv/bin/python" "$BUILD/pp39"
PYTHONPATH=$(testing_dir "$BUILD/pp39") run_python_suite "$venv/bin/python"
