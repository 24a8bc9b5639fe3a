"""Brute-force q-connectivity, written straight from the definitions.

At level q the simplices with at least q + 1 vertices take part; two of them are
q-near when they share at least q + 1 vertices, and the q-connected components are
the classes of the transitive closure of q-nearness. Everything here is deliberately
naive (all pairs compared, all vertex subsets tried) so that it is easy to trust; it
is meant for small inputs only.
"""

import itertools
import math
import pathlib


def _components(items, near):
    """Classes of the transitive closure of `near` over `items`, as lists of items.

    Each class is listed in the order of `items`, and the classes come in the order
    of their first item.
    """
    parent = list(range(len(items)))

    def root(i):
        while parent[i] != i:
            i = parent[i]
        return i

    for i, j in itertools.combinations(range(len(items)), 2):
        if near(items[i], items[j]):
            parent[root(j)] = root(i)
    classes = {}
    for i, item in enumerate(items):
        classes.setdefault(root(i), []).append(item)
    return sorted(classes.values(), key=lambda c: items.index(c[0]))


def simplex_components(simplices):
    """Levels 0..max_dim of the q-components of an explicit simplex list.

    Each component is a frozenset of positions in `simplices`; the components of
    every level come in ascending order of their smallest position.
    """
    sets = [frozenset(s) for s in simplices]
    if not sets:
        return []
    max_dim = max(len(s) for s in sets) - 1
    if max_dim < 0:
        return [[]]
    levels = []
    for q in range(max_dim + 1):
        members = [i for i, s in enumerate(sets) if len(s) >= q + 1]
        classes = _components(members, lambda a, b: len(sets[a] & sets[b]) >= q + 1)
        levels.append([frozenset(c) for c in classes])
    return levels


def graph_vertices(edges):
    return sorted({x for e in edges for x in e[:2]})


def graph_cliques(edges, max_q):
    """Every clique of the undirected graph with at most K vertices, K from max_q.

    A self-loop makes its vertex part of the graph but joins nothing; a clique is a set
    of distinct vertices, every two of them joined by an edge.
    """
    vertices = graph_vertices(edges)
    adjacent = {frozenset(e[:2]) for e in edges if e[0] != e[1]}
    bound = len(vertices) if max_q is None else max(max_q, 1)
    cliques = []
    for k in range(1, min(bound, len(vertices)) + 1):
        found = [
            frozenset(c)
            for c in itertools.combinations(vertices, k)
            if all(frozenset(p) in adjacent for p in itertools.combinations(c, 2))
        ]
        if not found:
            break  # no k-clique means no larger clique either
        cliques.extend(found)
    return cliques


def graph_components(edges, max_q):
    """Levels 0..m-1 (m = vertex count of the largest clique taken into account).

    Each level lists one frozenset of vertices per q-component of the cliques: the
    union of the vertex sets of the component's cliques.
    """
    cliques = graph_cliques(edges, max_q)
    if not cliques:
        return []
    top = max(len(c) for c in cliques)
    levels = []
    for q in range(top):
        members = [c for c in cliques if len(c) >= q + 1]
        classes = _components(members, lambda a, b: len(a & b) >= q + 1)
        levels.append([frozenset().union(*c) for c in classes])
    return levels


def graph_component_keys(edges, max_q):
    """The set of (q, vertex set) pairs present in the graph."""
    return {
        (q, comp)
        for q, level in enumerate(graph_components(edges, max_q))
        for comp in level
    }


def persistence_groups(weighted_edges, max_q):
    """The lives of the graph's components as edges are added by ascending weight.

    Returns (groups, records): `groups` is a list, one entry per step and then one for
    the components still present at the end, each a list of records
    ((q, sorted vertex tuple), birth, death) that end there; `records` is their
    concatenation. A life is a maximal run of consecutive steps after which the key
    is present: it is born at the weight of its first step and dies at the weight of
    the step after its last one, or at the last weight if it lasts to the end.
    """
    retained = [(u, v, float(w)) for u, v, w in weighted_edges if math.isfinite(float(w))]
    retained.sort(key=lambda e: e[2])  # stable; -0.0 and 0.0 compare equal
    weights = [w for _, _, w in retained]
    present = [
        graph_component_keys([(u, v) for u, v, _ in retained[: i + 1]], max_q)
        for i in range(len(retained))
    ]
    groups = [[] for _ in range(len(retained) + 1)]
    for key in set().union(*present):
        step = 0
        while step < len(present):
            if key not in present[step]:
                step += 1
                continue
            start = step
            while step < len(present) and key in present[step]:
                step += 1
            q, vertices = key
            record = ((q, tuple(sorted(vertices))), weights[start])
            if step < len(present):
                groups[step].append(record + (weights[step],))
            else:
                groups[-1].append(record + (weights[-1],))
    if not retained:
        groups = []
    records = [r for g in groups for r in g]
    return groups, records


DATA = pathlib.Path(__file__).resolve().parent.parent / "data"


def read_data(name):
    """The '#' header lines of a data file and its rows of numbers."""
    header, rows = [], []
    with open(DATA / name, encoding="utf-8") as f:
        for line in f:
            if line.startswith("#"):
                header.append(line)
            elif line.strip():
                rows.append([float(x) if "." in x else int(x) for x in line.split()])
    return header, rows
