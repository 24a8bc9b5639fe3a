#!/usr/bin/env bash
# The Python suite against the extension built with AddressSanitizer + UndefinedBehaviorSanitizer, on
# one CPython (the newest present). The interpreter is not instrumented, so the ASan runtime is
# preloaded; PYTHONMALLOC=malloc routes Python's own allocations through it too, so overflows into
# or out of Python objects are seen. LeakSanitizer runs at exit; lsan.supp silences what the
# interpreter itself never frees, so what remains are leaks of the module's own allocations.
set -euo pipefail
source "$(dirname "$0")/common.sh"
source "$(dirname "$0")/python_env.sh"

# asan_python PYTHON OUT [LEAKS]: OUT runs PYTHON with the sanitizer runtimes and settings; LEAKS=0
# turns LeakSanitizer off.
# intercept_tls_get_addr=0: GCC 12's runtime takes a dynamic TLS block (the module's, loaded with
# dlopen) whose malloc'd address lands at one offset in its page for an old glibc's header, and
# LeakSanitizer's stop-the-world tracer then reads two garbage words and dies with "Tracer caught
# signal 11". Whether it happens follows the heap layout, so it shows on some machines only.
asan_python() {
    cat >"$2" <<WRAPPER
#!/bin/sh
export LD_PRELOAD="$(gcc -print-file-name=libasan.so) $(gcc -print-file-name=libubsan.so)"
export ASAN_OPTIONS=detect_leaks=${3:-1}:halt_on_error=1:strict_init_order=1:intercept_tls_get_addr=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$ROOT/scripts/lsan.supp:print_suppressions=0
export PYTHONMALLOC=malloc
exec "$1" "\$@"
WRAPPER
    chmod +x "$2"
}

# The newest CPython that leaks nothing by itself: from 3.12 on, interned strings are immortal and
# never freed, and their allocation stacks (cut short in the interpreter, which has no frame pointers)
# cannot be told from a leak of a string the module made.
base=
for candidate in $(cpython_interpreters | tac); do
    asan_python "$candidate" "$BUILD/probe-python"
    if "$BUILD/probe-python" -c 'import argparse, inspect, json, unittest' 2>/dev/null; then base=$candidate; break; fi
    echo "skipping $candidate: the interpreter alone reports leaks"
done
[ -n "$base" ] || { echo "no CPython runs leak-free under LeakSanitizer" >&2; exit 1; }
tag=cp$("$base" -c 'import sys; print("%d%d" % sys.version_info[:2])')
header "Python suite on CPython $("$base" -c 'import platform; print(platform.python_version())') against the ASan + UBSan build"

# A venv with the test tools only: the modules come from the instrumented build on PYTHONPATH. A second
# one has numpy and nanobind too, for the engine (of the same base interpreter, so one build serves
# both): numpy never frees what its initialisation makes, and the interpreter's frames (no frame
# pointers) cut the stacks short of it, so the engine's tests and the analysis layer's (which runs on
# numpy) run apart, without LeakSanitizer.
venv=$BUILD/venv-asan-$tag
make_venv "$base" "$venv"
"$venv/bin/python" -m pip install -q --disable-pip-version-check pytest hypothesis
numpy_venv=$BUILD/venv-asan-numpy-$tag
make_venv "$base" "$numpy_venv"
"$numpy_venv/bin/python" -m pip install -q --disable-pip-version-check --only-binary=numpy pytest hypothesis numpy \
    "$(nanobind_requirement)"
dir=$BUILD/asan-$tag
configure_and_build "$dir" facetry facetry_testing facetry_engine -- -DFACETRY_BUILD_TESTS=ON -DFACETRY_SANITIZE=ON \
    -DPython_EXECUTABLE="$numpy_venv/bin/python"
stage_analysis_layer "$dir"

python=$dir/python-asan
asan_python "$venv/bin/python" "$python"
(cd "$BUILD" && PYTHONPATH=$dir "$python" -c 'import facetry; print("facetry imported from", facetry.__file__)')
PYTHONPATH=$dir:$(testing_dir "$dir") run_python_suite "$python"

header "the engine's and the analysis layer's tests against the ASan + UBSan build, without LeakSanitizer (numpy)"
asan_python "$numpy_venv/bin/python" "$dir/python-asan-numpy" 0
outside=$(mktemp -d "$BUILD/pytest-run.XXXXXX")
(cd "$outside" && PYTHONPATH=$dir "$dir/python-asan-numpy" -m pytest -q -rs -p no:cacheprovider "$ROOT/tests/python/engine" \
    "$ROOT/tests/python/analysis")
rm -rf "$outside"
