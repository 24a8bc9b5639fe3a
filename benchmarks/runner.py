"""Runs one tool on one case in this (fresh) process and reports on stdout.

    python runner.py CASE_ID TOOL

Protocol, one line each, so the parent can hold each phase to its own time limit:
    phase compute      the timed call starts now (input loaded, imports done)
    phase verify       it returned; the collection after it (facetry) and fingerprinting start
    result {json}      compute_s, peak RSS at return, fingerprint, summary, and for facetry the output
                       floor, the full collection right after the call (collect_s, result_objects)
                       and the plans the core made (plan, untimed)
Exit code 3 means the tool cannot be imported here (unavailable).
"""

import gc
import json
import os
import resource
import sys
import time
from array import array
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

import datasets  # noqa: E402
import digest  # noqa: E402
from cases import CASES_BY_ID, GRAPH, PERCOLATION, PERSISTENCE, S_METRICS, SIMPLICES  # noqa: E402

UNAVAILABLE = 3
BASELINE_SUFFIX = "_baseline"  # "<tool>_baseline": the tool as built at the baseline commit
FACETRY_SHAPED = ("facetry", "facetry_baseline")  # results whose objects _result_objects counts


def _peak_rss_mb():
    return resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024.0


def _current_rss_mb():
    with open("/proc/self/statm") as f:
        return int(f.read().split()[1]) * os.sysconf("SC_PAGE_SIZE") / 2**20


def _tool(function, tool):
    """(callable, module names it needs, fingerprint function)."""
    import recipes_graph as g
    import recipes_persistence as p
    import recipes_s_metrics as sm
    import recipes_simplices as s
    table = {
        (SIMPLICES, "facetry"): (s.facetry_levels, ["facetry"], digest.simplex_levels),
        (SIMPLICES, "hnx"): (s.hnx_levels, ["hypernetx"], digest.simplex_levels),
        (SIMPLICES, "scipy_incidence"): (s.scipy_incidence_levels, ["scipy.sparse.csgraph"],
                                         digest.simplex_levels),
        (GRAPH, "facetry"): (g.facetry_levels, ["facetry"], digest.graph_levels),
        (GRAPH, "networkx"): (g.networkx_levels, ["networkx"], digest.graph_levels),
        (GRAPH, "gudhi"): (g.gudhi_levels, ["gudhi", "scipy.sparse.csgraph"], digest.graph_levels),
        (GRAPH, "igraph_cliques"): (g.igraph_cliques, ["igraph"],
                                    lambda r: digest.top_cliques(*g.igraph_cliques_by_size(r))),
        (GRAPH, "igraph_maximal"): (g.igraph_maximal_cliques, ["igraph"],
                                    lambda r: digest.top_cliques(*g.igraph_largest_maximal_cliques(r))),
        (GRAPH, "networkx_kcc"): (g.networkx_kcc_levels, ["networkx"], digest.graph_levels),
        (PERSISTENCE, "facetry"): (p.facetry_records, ["facetry"], digest.persistence_records),
        (PERSISTENCE, "facetry_graph_final"): (p.facetry_graph_final, ["facetry"], lambda r: ({}, digest.graph_levels(r)[1])),
        (PERSISTENCE, "gudhi_per_edge"): (p.gudhi_per_edge, ["gudhi", "scipy.sparse.csgraph"],
                                          digest.persistence_records),
        (PERSISTENCE, "networkx_per_edge"): (p.networkx_per_edge, ["networkx"], digest.persistence_records),
        (PERSISTENCE, "scipy_mst_level0"): (p.scipy_mst_level0, ["scipy.sparse.csgraph"],
                                            lambda r: digest.persistence_records(r, level0_only=True)),
        # networkx imported before the clock as for HyperNetX: the line graph is a networkx Graph
        (S_METRICS, "facetry"): (sm.facetry_s, ["facetry_analysis", "networkx"], digest.s_metric),
        (S_METRICS, "hnx_s"): (sm.hnx_s, ["hypernetx", "networkx"], digest.s_metric),
    }
    return table[(function, tool)]


def _frozen_copy(function, result):
    """facetry's result as plain data: what the output floor starts from. The ints are the result's
    own, one per value as the module shares them (it makes them once per distinct value, cheap beside
    the containers); births and deaths are native doubles, since the module makes two floats a record."""
    if function == PERSISTENCE:
        components = [(q, tuple(vertices)) for (q, vertices), _, _ in result]
        return (components, array("d", (birth for _, birth, _ in result)),
                array("d", (death for _, _, death in result)))
    return [[tuple(c) for c in level] for level in result]


def _rebuild(function, frozen):
    """The cheapest Python construction of an object of facetry's result shape."""
    if function == PERSISTENCE:
        components, births, deaths = frozen
        return [((q, list(vertices)), birth, death)
                for (q, vertices), birth, death in zip(components, births, deaths)]
    return [[set(c) for c in level] for level in frozen]


def _time_rebuild(function, frozen):
    """The floor, built as the module builds its results: with the cyclic collector paused, which
    otherwise rescans the growing result again and again while it is built."""
    gc.collect()
    was_enabled = gc.isenabled()
    gc.disable()
    try:
        start = time.perf_counter()
        rebuilt = _rebuild(function, frozen)
        took = time.perf_counter() - start
    finally:
        if was_enabled:
            gc.enable()
    del rebuilt
    return took


def _result_objects(function, result):
    """The objects of a result of facetry's shape, its ints left out: lists and sets, or per record
    two tuples, a list and two floats."""
    if function == PERSISTENCE:
        return 1 + 5 * len(result)
    return 1 + len(result) + sum(len(level) for level in result)


def _time_collection():
    """One full collection right after the call, the result and the input alive. The module builds a
    result with the collector paused, so its objects meet the collector only afterwards: this is
    what the caller's next full collection costs."""
    start = time.perf_counter()
    gc.collect()
    return time.perf_counter() - start


def _versions(modules):
    from importlib.metadata import PackageNotFoundError, version
    names = {"facetry": "facetry", "hypernetx": "hypernetx", "networkx": "networkx", "gudhi": "gudhi",
             "igraph": "igraph", "scipy.sparse.csgraph": "scipy", "facetry_analysis": "facetry",
             "facetry_analysis._engine": "facetry", "numpy": "numpy"}
    out = {}
    for module in modules:
        try:
            out[names[module]] = version(names[module])
        except PackageNotFoundError:
            out[names[module]] = "?"
    return out


def _unavailable(error):
    print(f"unavailable: {type(error).__name__}: {error}", file=sys.stderr)
    sys.exit(UNAVAILABLE)


def _plan_of(case):
    """The plans the core makes for the case, through the engine (the facetry module reports none):
    one more untimed run, or None where the engine is missing."""
    try:
        import numpy as np
        from facetry_analysis import _engine
    except ImportError:
        return None
    data = datasets.load_input(case)
    if case.function == GRAPH:
        args = (np.asarray(data, dtype=np.uint32).reshape(-1, 2), case.max_q)
        function = _engine.graph_components
    else:
        offsets = np.cumsum([0] + [len(simplex) for simplex in data], dtype=np.int64)
        vertices = np.fromiter((v for simplex in data for v in simplex), dtype=np.uint32, count=int(offsets[-1]))
        args, function = (offsets, vertices), _engine.simplex_components
    return _engine.with_tuning("", function, *args)[1].strip()


def main():
    case_id, tool = sys.argv[1], sys.argv[2]
    limit = os.environ.get("FACETRY_BENCH_MEM_BYTES")
    if limit:
        resource.setrlimit(resource.RLIMIT_AS, (int(limit), int(limit)))
    case = CASES_BY_ID[case_id]
    base_tool = tool[:-len(BASELINE_SUFFIX)] if tool.endswith(BASELINE_SUFFIX) else tool
    if base_tool != tool:  # the package built at an earlier commit (run.py --baseline) comes first
        sys.path.insert(0, os.environ["FACETRY_BENCH_BASELINE"])
    recipes = None  # the cases whose tools prepare their own input: (prepare, call, fingerprint, modules)
    if base_tool == "core":  # the C++ driver on the case's flat input file, in a child process
        import recipes_core
        if not recipes_core.DRIVER.exists():
            _unavailable(FileNotFoundError("the core driver is not built (run.py builds it)"))
        prepare, fn, fingerprint_of = recipes_core.tool(case, datasets.core_input_file(case))
        modules = []
    elif case.layer:
        import recipes_layer as recipes
        if base_tool != tool:
            recipes.BASELINE_SITE = os.environ["FACETRY_BENCH_BASELINE"]
    elif case.function == PERCOLATION:
        import recipes_percolation as recipes
    if recipes is not None:
        prepare, fn, fingerprint_of, modules = recipes.tools(case)[base_tool]
    elif base_tool != "core":
        prepare = None
        fn, modules, fingerprint_of = _tool(case.function, base_tool)
    try:
        for module in modules:
            __import__(module)
    except Exception as error:  # a peer that does not install or import on this Python
        _unavailable(error)
    if prepare is None:
        data = datasets.load_input(case)
    else:
        try:
            data = prepare(lambda: datasets.load_input(case))
        except recipes.Unavailable as error:  # an entry this build does not have yet
            _unavailable(error)
    gc.collect()
    base_rss = _current_rss_mb()

    print("phase compute", flush=True)
    start = time.perf_counter()
    result = fn(data, case.max_q)
    compute_s = time.perf_counter() - start
    peak_rss = _peak_rss_mb()
    print("phase verify", flush=True)
    # the native module's result shapes only
    measure_output = tool in FACETRY_SHAPED and recipes is None and case.function != S_METRICS
    collect_s = _time_collection() if measure_output else None

    del data
    fingerprint, summary = fingerprint_of(result)
    report = {"compute_s": compute_s, "peak_rss_mb": peak_rss, "base_rss_mb": base_rss,
              "fingerprint": fingerprint, "summary": summary, "versions": _versions(modules)}
    if case.layer and base_tool != "core":
        report.update(recipes.EXTRA)  # a child process's own peak replaces this one's
    if base_tool == "core":
        report.update(recipes_core.EXTRA)  # the driver's core time and its own peak replace this one's
    if collect_s is not None:
        report["collect_s"] = collect_s
        report["result_objects"] = _result_objects(case.function, result)
    if tool == "facetry" and case.function == PERSISTENCE:
        report["order_problems"] = digest.persistence_order_problems(result)
    if tool == "facetry" and measure_output:
        frozen = _frozen_copy(case.function, result)
        del result
        report["floor_s"] = _time_rebuild(case.function, frozen)
    if tool == "facetry" and not case.layer and case.function in (GRAPH, SIMPLICES):
        report["plan"] = _plan_of(case)
    print("result " + json.dumps(report), flush=True)


if __name__ == "__main__":
    main()
