"""The analysis layer's own time beyond the engine call, on the caller's lists and arrays.

    python benchmarks/layer_overhead.py [CASE ...]

Each case runs in a fresh process (the peak RSS is that process's), with the facetry_analysis that
the interpreter imports, so running it under two checkouts gives before and after. Per case it
prints one JSON line: the layer's call (`graph_components` or `simplex_components`) on the input as
a Python list or as a numpy array, the conversion alone (where the layer has one), the engine call
alone on the dense arrays that the layer hands it, `numpy.array` (or `numpy.fromiter` for ragged simplices) over the same list as the yardstick of
the conversion, reading every level once (all components built), and the peak RSS before the layer's call, after
it and after the reading.

Cases: ba-list, ba-array (Barabási–Albert, 100k nodes, 5 edges per node, seed 42, unbounded
cliques), simplices-list (1M random simplices of the F1 recipe, seed 42) and simplices-array (a
1M x 5 array of draws with the F1 recipe's popularity, seed 42: a simplex per row, repeats once).
"""

from __future__ import annotations

import itertools
import json
import resource
import subprocess
import sys
import time
from pathlib import Path

CASES = ("ba-list", "ba-array", "simplices-list", "simplices-array")


def _peak_rss_mb() -> float:
    return resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024.0


def _timed(call):
    began = time.perf_counter()
    value = call()
    return value, time.perf_counter() - began


def _ba_edges():
    import networkx as nx

    return [(int(u), int(v)) for u, v in nx.barabasi_albert_graph(100_000, 5, seed=42).edges()]


def _simplices():
    sys.path.insert(0, str(Path(__file__).resolve().parent))
    from datasets import random_simplices

    return random_simplices(1_000_000, 42)


def _simplex_rows():
    import numpy as np

    rng = np.random.default_rng(42)
    popularity = np.arange(1, 500_001, dtype=float) ** -0.8
    return rng.choice(500_000, size=(1_000_000, 5), p=popularity / popularity.sum())


def run_case(case: str) -> dict:
    import numpy as np

    import facetry_analysis as fa
    from facetry_analysis import _engine

    try:
        from facetry_analysis import arrays  # the conversion alone, where the layer has it
    except ImportError:
        arrays = None

    row: dict = {"case": case}
    if case.startswith("ba"):
        edges = _ba_edges()
        given = np.array(edges) if case == "ba-array" else edges
        _, row["numpy_array_s"] = _timed(lambda: np.array(edges))
        array = np.array(edges, dtype=np.int64)
        _, row["engine_s"] = _timed(lambda: _engine.graph_components(array, None))
        if arrays is not None:
            _, row["convert_s"] = _timed(lambda: arrays.edge_arrays(given))
        rss_before = _peak_rss_mb()
        result, row["layer_s"] = _timed(lambda: fa.graph_components(given, None))
    else:
        simplices = _simplices() if case == "simplices-list" else _simplex_rows()
        if case == "simplices-list":
            _, row["numpy_fromiter_s"] = _timed(lambda: (
                np.fromiter(itertools.chain.from_iterable(simplices), np.int64),
                np.fromiter(map(len, simplices), np.int64, len(simplices))))
            sizes = np.fromiter(map(len, simplices), np.int64, len(simplices))
            offsets = np.concatenate(([0], np.cumsum(sizes)))
            vertices = np.fromiter(itertools.chain.from_iterable(simplices), np.int64, int(offsets[-1]))
        else:
            offsets, vertices = np.arange(len(simplices) + 1) * simplices.shape[1], simplices.reshape(-1)
        _, row["engine_s"] = _timed(lambda: _engine.simplex_components(offsets, vertices))
        if arrays is not None:
            _, row["convert_s"] = _timed(lambda: arrays.simplex_arrays(simplices))
        rss_before = _peak_rss_mb()
        result, row["layer_s"] = _timed(lambda: fa.simplex_components(simplices))
    row["beyond_engine"] = round(row["layer_s"] / row["engine_s"] - 1, 3)
    row["peak_rss_mb_after_layer"] = round(_peak_rss_mb(), 1)
    row["q_vector"] = list(result.q_vector)
    _, row["read_all_s"] = _timed(lambda: sum(len(list(level)) for level in result.levels))
    row["peak_rss_mb_before_layer"] = round(rss_before, 1)
    row["peak_rss_mb"] = round(_peak_rss_mb(), 1)
    return {k: round(v, 3) if isinstance(v, float) else v for k, v in row.items()}


def main(argv: list) -> int:
    if len(argv) == 2 and argv[0] == "--case":
        print(json.dumps(run_case(argv[1])))
        return 0
    for case in argv or CASES:
        if case not in CASES:
            print(f"unknown case {case!r}; cases: {', '.join(CASES)}", file=sys.stderr)
            return 2
        subprocess.run([sys.executable, __file__, "--case", case], check=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
