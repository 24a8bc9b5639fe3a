"""What a user meets right after `pip install facetry`, run in the environment it was installed into.

Usage: python smoke.py EXAMPLES_DIR

The modules must come from that environment's site-packages (never a source tree), the three native
functions and the analysis layer (on a networkx graph and a numpy array) give the documented
results, the package metadata carries one version, the licence, the description and numpy as a
requirement, and the `facetry` command runs on the bundled example.
"""

from __future__ import annotations

import importlib.metadata
import subprocess
import sys
import sysconfig
from pathlib import Path


def check(label: str, got: object, expected: object) -> None:
    if got != expected:
        sys.exit(f"{label}: expected {expected!r}, got {got!r}")
    print(f"ok  {label}")


def main(examples: Path) -> None:
    import facetry
    import facetry_analysis
    import facetry_analysis._engine
    import networkx as nx
    import numpy as np

    site = Path(sysconfig.get_paths()["platlib"]).resolve()
    for module in (facetry, facetry_analysis, facetry_analysis._engine):
        check(f"{module.__name__} installed", Path(module.__file__).resolve().is_relative_to(site), True)

    check(
        "py_find_hierarchical_q_components",
        facetry.py_find_hierarchical_q_components([[1, 2, 3], [2, 3, 4], [3, 4, 5]]),
        [[{0, 1, 2}], [{0, 1, 2}], [{0}, {1}, {2}]],
    )
    check(
        "py_find_hierarchical_q_components_within_graph",
        facetry.py_find_hierarchical_q_components_within_graph([(1, 2), (2, 3), (1, 3), (3, 4)], None),
        [[{1, 2, 3, 4}], [{1, 2, 3}, {3, 4}], [{1, 2, 3}]],
    )
    check(
        "py_calculate_persistent_q_components",
        sorted(facetry.py_calculate_persistent_q_components([(1, 2, 0.5), (2, 3, 1.0), (1, 3, 2.0)], None)),
        [((0, [1, 2]), 0.5, 1.0), ((0, [1, 2, 3]), 1.0, 2.0), ((1, [1, 2]), 0.5, 2.0),
         ((1, [1, 2, 3]), 2.0, 2.0), ((1, [2, 3]), 1.0, 2.0), ((2, [1, 2, 3]), 2.0, 2.0)],
    )

    novel = facetry_analysis.graph_components(nx.les_miserables_graph(), max_q=3)
    check("graph_components on a networkx graph", (novel.q_vector, novel.levels[2][0]),
          ((1, 26, 467), ("Anzelma", "Eponine", "MmeThenardier")))
    check(
        "graph_components on a numpy array",
        facetry_analysis.graph_components(np.array([[0, 1], [1, 2], [0, 2], [2, 3]]), max_q=3).levels,
        [[(0, 1, 2, 3)], [(0, 1, 2), (2, 3)], [(0, 1, 2)]],
    )

    metadata = importlib.metadata.metadata("facetry")
    version = metadata["Version"]
    check("one version", facetry_analysis.__version__, version)
    check("licence", (metadata["License-Expression"], "LICENSE" in (metadata.get_all("License-File") or [])),
          ("MIT", True))
    check("description from the README", metadata["Description-Content-Type"] == "text/markdown"
          and "q-connectivity" in (metadata.get_payload() or ""), True)
    check("classifiers", any("Implementation :: PyPy" in c for c in metadata.get_all("Classifier")), True)
    check("numpy required, not an extra", any(
        requirement.split(";")[0].strip() == "numpy" and "extra ==" not in requirement
        for requirement in metadata.get_all("Requires-Dist") or []), True)

    command = Path(sys.executable).parent / "facetry"
    shown = subprocess.run([command, "--version"], capture_output=True, text=True, check=True).stdout
    check("facetry --version", shown.strip(), f"facetry {version}")
    run = subprocess.run([command, "simplices", examples / "sgb-lesmis.simplices", "--timed"],
                         capture_output=True, text=True, check=True)
    check("facetry simplices on the bundled example", run.stdout.splitlines()[:4], [
        "402 simplices on 80 vertices",
        "Q-vector (number of q-components at each level q):",
        "  q  0  1  2  3  4  5  6  7  8",
        "  Q  4 57 22  9  9  7  5  4  2",
    ])


if __name__ == "__main__":
    main(Path(sys.argv[1]).resolve())
