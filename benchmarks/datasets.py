"""Inputs of the benchmark cases, in the form facetry takes them, cached as pickles.

Real data is read from ../shared/data relative to the repository root (never copied into the
project); generated inputs use fixed seeds, so every tool of a case sees the very same list.

    python datasets.py --prepare CASE_ID ...   builds the missing cache files
"""

import argparse
import functools
import pickle
import random
import sys
import time
from pathlib import Path

import numpy as np

sys.path.insert(0, str(Path(__file__).resolve().parent))
from cases import CASES_BY_ID  # noqa: E402
from data_paths import data_path  # noqa: E402

BENCH_DIR = Path(__file__).resolve().parent
CACHE_DIR = BENCH_DIR / ".cache"
CACHE_VERSION = 1  # bump when a generator changes


def _data_lines(path):
    with open(path) as f:
        for line in f:
            if line.startswith("#"):
                continue
            parts = line.split()
            if parts:
                yield parts


def _has_time_column(path):
    with open(path) as f:
        for line in f:
            if not line.startswith("#"):
                break
            if line.startswith("# format:"):
                return "first column is the time" in line
    return False


def read_simplices(path):
    """(simplices, times): times is None when the file has no time column."""
    timed = _has_time_column(path)
    simplices, times = [], []
    for parts in _data_lines(path):
        if timed:
            times.append(int(parts[0]))
            parts = parts[1:]
        simplices.append([int(x) for x in parts])
    return simplices, (times if timed else None)


def read_edges(path, weighted):
    edges = []
    for parts in _data_lines(path):
        u, v = int(parts[0]), int(parts[1])
        if weighted:
            edges.append((u, v, float(parts[2])))
        else:
            edges.append((u, v))
    return edges


def first_contact_edges(simplices, times):
    """Every pair of vertices that meet in a simplex becomes an edge weighted by its first time.

    Edges come out in order of first contact, so equal times keep the order of the file (stable)."""
    order = sorted(range(len(simplices)), key=times.__getitem__)
    first = {}
    for i in order:
        s = sorted(set(simplices[i]))
        t = times[i]
        for a in range(len(s)):
            for b in range(a + 1, len(s)):
                key = (s[a], s[b])
                if key not in first:
                    first[key] = t
    return [(u, v, float(t)) for (u, v), t in first.items()]


def random_simplices(n, seed):
    """n simplices of 2 to 10 draws with replacement (so 1 to 10 distinct vertices) on n/2
    vertices whose popularity falls as rank^-0.8."""
    rng = np.random.default_rng(seed)
    n_vertices = max(n // 2, 100)
    popularity = np.arange(1, n_vertices + 1, dtype=float) ** -0.8
    popularity /= popularity.sum()
    sizes = rng.integers(2, 11, size=n)
    draws = rng.choice(n_vertices, size=int(sizes.sum()), p=popularity).tolist()
    out, pos = [], 0
    for k in sizes.tolist():
        out.append(sorted(set(draws[pos:pos + k])))
        pos += k
    return out


def skewed_simplices(n, seed):
    """n simplices of 1 to 10 draws (uniform), each draw the vertex int(V u^1.8) for u uniform in [0, 1)
    and V = n/2, repeats within a simplex dropped: vertex v is drawn with a density falling as
    v^(1/1.8 - 1) = v^-0.44, so the low vertices sit in many simplices and most of the rest in few."""
    rng = np.random.default_rng(seed)
    sizes = rng.integers(1, 11, size=n)
    draws = (n // 2 * rng.random(int(sizes.sum())) ** 1.8).astype(np.int64).tolist()
    out, pos = [], 0
    for k in sizes.tolist():
        out.append(sorted(set(draws[pos:pos + k])))
        pos += k
    return out


def large_simplex(n):
    """The simplex 0..n-1 and the disjoint triples inside it."""
    return [list(range(n))] + [[i, i + 1, i + 2] for i in range(0, n - 2, 3)]


def sunflower(petals, core):
    """`petals` simplices: the core 0..core-1 and one vertex of each simplex's own."""
    return [list(range(core)) + [core + i] for i in range(petals)]


def sunflowers(flowers, petals, core, universe, seed):
    """`flowers` cores of `core` vertices drawn from `universe`, each with `petals` simplices of one own vertex."""
    rng = random.Random(seed)
    cores = [rng.sample(range(universe), core) for _ in range(flowers)]
    return [cores[i % flowers] + [universe + i] for i in range(flowers * petals)]


def nested_chain(n):
    """The simplices 0..k-1 for k = 1..n-1."""
    return [list(range(k)) for k in range(1, n)]


def _nx():
    import networkx as nx
    return nx


def _graph_edges(g):
    return [(int(u), int(v)) for u, v in g.edges()]


@functools.lru_cache(maxsize=2)  # several cases share one large graph
def holme_kim(n, m, p, seed):
    return _graph_edges(_nx().powerlaw_cluster_graph(n, m, p, seed=seed))


def holme_kim_temporal(n, m, p, seed):
    """The Holme–Kim graph's edges in a random order, stamped 1, 2, ... in that order."""
    edges = holme_kim(n, m, p, seed)
    order = np.random.default_rng(seed + 2).permutation(len(edges)).tolist()
    return [(*edges[i], t) for t, i in enumerate(order, start=1)]


def barabasi_albert(n, m, seed):
    return _graph_edges(_nx().barabasi_albert_graph(n, m, seed=seed))


def gnm(n, m, seed):
    return _graph_edges(_nx().gnm_random_graph(n, m, seed=seed))


def planted_clique(n, m, k, seed):
    """A sparse G(n, m) with a clique on k random vertices added."""
    rng = np.random.default_rng(seed)
    edges = set(tuple(sorted(e)) for e in gnm(n, m, seed))
    members = sorted(rng.choice(n, size=k, replace=False).tolist())
    for a in range(k):
        for b in range(a + 1, k):
            edges.add((members[a], members[b]))
    return sorted(edges)


def with_uniform_weights(edges, seed):
    rng = np.random.default_rng(seed + 1)
    return [(u, v, float(w)) for (u, v), w in zip(edges, rng.random(len(edges)).tolist())]


def random_hypergraph(m, n, seed):
    """m edges of 1 to 10 distinct nodes drawn uniformly from n."""
    rng = np.random.default_rng(seed)
    return [sorted(rng.choice(n, size=k, replace=False).tolist()) for k in rng.integers(1, 11, size=m).tolist()]


def hnx_lesmis_scenes():
    """HyperNetX's toy data of Les Misérables: one edge per scene ("volume.book.chapter.scene"),
    holding the characters who appear in it."""
    import warnings
    warnings.simplefilter("ignore")
    from hypernetx.utils.toys.lesmis import LesMis
    scenes = LesMis().df_scenes
    edges = {}
    for row in scenes.itertuples(index=False):
        edges.setdefault(f"{row.Volume}.{row.Book}.{row.Chapter}.{row.Scene}", []).append(row.Characters)
    return edges


def build_input(case):
    kind, *args = case.source
    if kind == "simplices_file":
        return read_simplices(data_path(args[0]))[0]
    if kind == "random_simplices":
        return random_simplices(*args)
    if kind == "skewed_simplices":
        return skewed_simplices(*args)
    if kind == "large_simplex":
        return large_simplex(*args)
    if kind == "sunflower":
        return sunflower(*args)
    if kind == "sunflowers":
        return sunflowers(*args)
    if kind == "nested_chain":
        return nested_chain(*args)
    if kind == "edges_file":
        return [(u, v) for u, v, *_ in read_edges(data_path(args[0]), weighted=False)]
    if kind == "weighted_edges_file":
        return read_edges(data_path(args[0]), weighted=True)
    if kind == "edges_file_uniform_weights":
        return with_uniform_weights([(u, v) for u, v, *_ in read_edges(data_path(args[0]), weighted=False)], args[1])
    if kind == "first_contact_edges":
        simplices, times = read_simplices(data_path(args[0]))
        return first_contact_edges(simplices, times)
    if kind == "gnm":
        return gnm(*args)
    if kind == "holme_kim":
        return holme_kim(*args)
    if kind == "holme_kim_temporal":
        return holme_kim_temporal(*args)
    if kind == "holme_kim_shuffled":
        return [(u, v) for u, v, _ in holme_kim_temporal(*args)]
    if kind == "barabasi_albert":
        return barabasi_albert(*args)
    if kind == "holme_kim_weighted":
        return with_uniform_weights(holme_kim(*args), args[-1])
    if kind == "planted_clique":
        return planted_clique(*args)
    if kind == "davis_southern_women":
        import networkx as nx
        G = nx.davis_southern_women_graph()
        return {event: sorted(G[event]) for event in G.graph["bottom"]}
    if kind == "hnx_lesmis_scenes":
        return hnx_lesmis_scenes()
    if kind == "random_hypergraph":
        return random_hypergraph(*args)
    raise ValueError(f"unknown input kind {kind!r}")


def cache_path(case):
    return CACHE_DIR / f"{case.id}-v{CACHE_VERSION}.pickle"


def case_file(case):
    """The input as the facetry command reads it (layer cases): one simplex or edge a line."""
    return CACHE_DIR / f"{case.id}-v{CACHE_VERSION}.txt"


def write_case_file(case, data):
    path = case_file(case)
    tmp = path.with_suffix(".tmp")
    with open(tmp, "w") as f:
        f.writelines(" ".join(map(str, item)) + "\n" for item in data)
    tmp.replace(path)


def core_input_file(case):
    """The input as the core driver reads it (cases with the tool "core"): flat arrays."""
    return CACHE_DIR / f"{case.id}-v{CACHE_VERSION}.core"


def describe(case, data):
    """Sizes of an input, for the table and the plots' x axis."""
    if case.function == "S":
        data = list(data.values()) if isinstance(data, dict) else data
    if case.function in ("F1", "S"):
        return {"simplices": len(data), "incidences": sum(map(len, data)),
                "vertices": len({v for s in data for v in s}), "max_size": max(map(len, data), default=0)}
    return {"edges": len(data), "vertices": len({x for e in data for x in e[:2]})}


def load_input(case):
    with open(cache_path(case), "rb") as f:
        return pickle.load(f)["data"]


def prepare(case):
    path = cache_path(case)
    wants_core = "core" in case.tool_list()
    size = None
    if path.is_file():
        with open(path, "rb") as f:
            stored = pickle.load(f)
        if (not case.layer or case_file(case).is_file()) and (not wants_core or core_input_file(case).is_file()):
            return stored["size"]
        data, size = stored["data"], stored["size"]
    else:
        data = build_input(case)
    CACHE_DIR.mkdir(exist_ok=True)
    if case.layer:
        write_case_file(case, data)
    if wants_core:
        import recipes_core
        recipes_core.write_input(case.function, data, core_input_file(case))
    if size is None:
        size = describe(case, data)
        tmp = path.with_suffix(".tmp")
        with open(tmp, "wb") as f:
            pickle.dump({"size": size, "data": data}, f, protocol=pickle.HIGHEST_PROTOCOL)
        tmp.replace(path)
    return size


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--prepare", nargs="+", required=True, metavar="CASE_ID")
    parser.add_argument("--sizes-json", required=True, help="where to write {case id: sizes}")
    args = parser.parse_args()
    import json
    sizes = {}
    for case_id in args.prepare:
        case = CASES_BY_ID[case_id]
        start = time.perf_counter()
        sizes[case_id] = prepare(case)
        took = time.perf_counter() - start
        if took > 1:
            print(f"  input {case_id}: {took:.1f} s", flush=True)
    with open(args.sizes_json, "w") as f:
        json.dump(sizes, f)


if __name__ == "__main__":
    main()
