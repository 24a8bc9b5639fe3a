# shellcheck shell=bash
# Venv, install and build helpers of the Python stages; sourced after common.sh.

make_venv() {  # BASE_PYTHON DIR
    [ -x "$2/bin/python" ] || "$1" -m venv "$2"
}

# install_module VENV TAG: `pip install .[test]` of the checkout (scikit-build-core builds facetry and
# the analysis layer's engine; pip picks the test tools' and numpy's releases that the interpreter
# supports, numpy as a wheel only), then a check that the modules the suite will import are the
# installed ones.
install_module() {
    local venv=$1 tag=$2
    "$venv/bin/python" -m pip install -q --disable-pip-version-check --only-binary=numpy \
        --config-settings=build-dir="$BUILD/skbuild-$tag" "${ROOT}[test]"
    local module where
    for module in facetry facetry_analysis._engine; do
        where=$(cd "$BUILD" && "$venv/bin/python" -c "import $module; print($module.__file__)")
        echo "$module imported from $where"
        case $where in
            "$venv"/*) ;;
            *) echo "the installed $module is not the one imported" >&2; return 1 ;;
        esac
    done
}

# The test-only extension goes to its own folder of the build tree (see CMakeLists.txt), so putting
# that folder on PYTHONPATH never shadows the facetry module under test.
testing_dir() { echo "$1/testing"; }

# build_testing_module PYTHON BUILD_DIR [CMAKE_ARGS...]: facetry_testing (and facetry, which the
# suite does not import from there) for PYTHON.
build_testing_module() {
    local python=$1 dir=$2; shift 2
    if ! compgen -G "$ROOT/tests/native/*.cpp" >/dev/null; then
        echo "no test-only extension sources yet (tests/native is empty)"
        mkdir -p "$(testing_dir "$dir")"
        return 0
    fi
    configure_and_build "$dir" facetry_testing -- -DFACETRY_BUILD_TESTS=ON -DPython_EXECUTABLE="$python" "$@"
}
