"""The analysis layer's engine at one thread and at every core, on graphs and simplex lists whose
core takes long.

    python3 benchmarks/engine_threads.py [--repeat 3] [--scale 1.0] [--only REGEX]

Runs against the facetry and facetry_analysis importable by the interpreter running it (install
the checkout first). Each case is a seeded G(n, m) (numpy's generator; pairs drawn uniformly,
repeats and loops dropped) or a graph of the benchmark data, or the random and skewed
simplex families of the benchmarks (F1-random, F1-skewed: the same seeds and draws, as flat arrays). Times are the fastest of --repeat
calls, the thread counts taking turns, each checked to give the same arrays as the one-thread call; `facetry` is the native
module's call on the same edges as Python tuples, on the cases of the production route (no route forced).
"""

import argparse
import os
import re
import time

import numpy as np

import facetry
from facetry_analysis import _engine

FORCED_ENUMERATION = "graph.route=maximal_cliques"


def gnm(n, m, seed):
    pick = np.random.default_rng(seed)
    keys = np.empty(0, dtype=np.int64)
    while len(keys) < m:
        u = pick.integers(0, n, size=2 * m)
        v = pick.integers(0, n, size=2 * m)
        low, high = np.minimum(u, v), np.maximum(u, v)
        keys = np.unique(np.concatenate([keys, (low * n + high)[low != high]]))
    keys = pick.permutation(keys)[:m]
    return np.stack([keys // n, keys % n], axis=1).astype(np.uint32)


def skewed_simplices(n, seed):
    """The benchmarks' skewed family (datasets.skewed_simplices) as the engine takes it: offsets and
    vertices, the repeats within a simplex left for the engine to drop."""
    rng = np.random.default_rng(seed)
    sizes = rng.integers(1, 11, size=n)
    draws = (n // 2 * rng.random(int(sizes.sum())) ** 1.8).astype(np.uint32)
    return np.concatenate([[0], np.cumsum(sizes)]), draws


def random_simplices(n, seed):
    """The benchmarks' random family (datasets.random_simplices: 2 to 10 draws with replacement on n/2
    vertices, popularity rank^-0.8) as flat arrays, the repeats left for the engine to drop."""
    rng = np.random.default_rng(seed)
    n_vertices = max(n // 2, 100)
    popularity = np.arange(1, n_vertices + 1, dtype=float) ** -0.8
    popularity /= popularity.sum()
    sizes = rng.integers(2, 11, size=n)
    draws = rng.choice(n_vertices, size=int(sizes.sum()), p=popularity).astype(np.uint32)
    return np.concatenate([[0], np.cumsum(sizes)]), draws


def fastest(calls, repeat):
    """The fastest time of each call and its last result, the calls taking turns (a shared machine's
    load drifts)."""
    best, results = [float("inf")] * len(calls), [None] * len(calls)
    for _ in range(repeat):
        for i, call in enumerate(calls):
            start = time.perf_counter()
            results[i] = call()
            best[i] = min(best[i], time.perf_counter() - start)
    return best, results


def same(a, b):
    return len(a) == len(b) and all(np.array_equal(x, y) for x, y in zip(a, b))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--scale", type=float, default=1.0, help="multiply every n and m")
    parser.add_argument("--no-facetry", action="store_true", help="skip the native module's call")
    parser.add_argument("--only", default="", help="the cases whose name matches this regular expression")
    args = parser.parse_args()
    cores = len(os.sched_getaffinity(0))
    cases = [
        ("G(1e6, 5e6), enumeration forced", 10**6, 5 * 10**6, None, FORCED_ENUMERATION),
        ("G(1e6, 5e6), K=3, enumeration forced", 10**6, 5 * 10**6, 3, FORCED_ENUMERATION),
        ("G(1e6, 5e6)", 10**6, 5 * 10**6, None, ""),
        ("G(1e6, 5e6), K=3", 10**6, 5 * 10**6, 3, ""),
        ("G(2e5, 4e6), enumeration forced", 2 * 10**5, 4 * 10**6, None, FORCED_ENUMERATION),
        ("G(2e5, 4e6)", 2 * 10**5, 4 * 10**6, None, ""),
    ]
    simplex_cases = [("F1-random-1M", 10**6, random_simplices)]
    simplex_cases += [(f"F1-skewed-{label}", n, skewed_simplices) for label, n in [("1M", 10**6), ("3M", 3 * 10**6), ("10M", 10**7)]]
    print(f"| case | engine, 1 thread | engine, {cores} threads | speed-up | facetry |")
    print("|---|---:|---:|---:|---:|")
    for name, n, m, max_q, settings in cases:
        if not re.search(args.only, name):
            continue
        edges = gnm(int(n * args.scale), int(m * args.scale), 42)
        def run(threads):
            return _engine.with_tuning(settings, _engine.graph_components, edges, max_q, threads)[0]
        (one, every), (one_result, every_result) = fastest([lambda: run(1), lambda: run(cores)], args.repeat)
        assert same(one_result, every_result), name
        native = "–"
        if not args.no_facetry and not settings:
            pairs = list(map(tuple, edges.tolist()))
            native = f"{fastest([lambda: facetry.py_find_hierarchical_q_components_within_graph(pairs, max_q)], 1)[0][0]:.2f} s"
        print(f"| {name} | {one:.2f} s | {every:.2f} s | {one / every:.1f}x | {native} |", flush=True)
    for name, n, family in simplex_cases:
        if not re.search(args.only, name):
            continue
        offsets, vertices = family(int(n * args.scale), 42)
        def run(threads):
            return _engine.simplex_components(offsets, vertices, threads)
        (one, every), (one_result, every_result) = fastest([lambda: run(1), lambda: run(cores)], args.repeat)
        assert same(one_result, every_result), name
        del one_result, every_result
        native = "–"
        if not args.no_facetry:
            listed = np.split(vertices, offsets[1:-1])
            listed = [simplex.tolist() for simplex in listed]
            native = f"{fastest([lambda: facetry.py_find_hierarchical_q_components(listed)], 1)[0][0]:.2f} s"
        print(f"| {name} | {one:.2f} s | {every:.2f} s | {one / every:.1f}x | {native} |", flush=True)

if __name__ == "__main__":
    main()
