"""The core (src/lib, src/graph_q_components) is plain C++: it includes neither Python's headers nor
nanobind's (in either form of #include), so it builds and is tested without an interpreter."""

import pathlib
import re

SRC = pathlib.Path(__file__).resolve().parents[2] / "src"
CORE = [SRC / "lib", SRC / "graph_q_components"]
INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^>"]+)[>"]', re.MULTILINE)
PYTHON_SIDE = ("Python.h", "nanobind/", "pybind11/")


def test_the_core_includes_nothing_of_python():
    sources = [path for folder in CORE for path in sorted(folder.rglob("*")) if path.suffix in {".cpp", ".hpp", ".h"}]
    assert sources, f"no core sources under {SRC}"
    included = [
        f"{path.relative_to(SRC)}: {header}"
        for path in sources
        for header in INCLUDE.findall(path.read_text(encoding="utf-8"))
        if header.startswith(PYTHON_SIDE)
    ]
    assert included == []
