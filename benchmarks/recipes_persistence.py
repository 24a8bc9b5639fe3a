"""F3 recipes: lives of the q-components while weighted edges are added one at a time.

Each returns what facetry returns: records ((q, ascending vertex list), birth, death). Edges enter in
ascending weight order, ties in input order (a stable sort); after every edge the components are
recomputed; a component is its (q, vertex set); it is born at the weight of the edge after which it
appears and dies at the weight of the edge after which it is gone; survivors die at the largest
weight. The inputs here have finite weights only.
"""

import numpy as np

from recipes_graph import (clique_bound, gudhi_flag_complex, gudhi_simplex_arrays,
                           levels_from_cliques_by_size, levels_from_simplex_arrays,
                           networkx_cliques_by_size)


def facetry_records(edges, max_q):
    import facetry
    return facetry.py_calculate_persistent_q_components(edges, max_q)


def facetry_graph_final(edges, max_q):
    """The graph function once on the final graph: what a single static answer costs."""
    import facetry
    return facetry.py_find_hierarchical_q_components_within_graph([(u, v) for u, v, _ in edges], max_q)


def _stable_order(edges):
    return sorted(range(len(edges)), key=lambda i: edges[i][2])


def lives(step_weights, components_after_steps):
    """Birth/death bookkeeping over the key sets present after each step."""
    live, records = {}, []
    weight = None
    for weight, present in zip(step_weights, components_after_steps):
        ended = [key for key in live if key not in present]
        for key in ended:
            records.append(((key[0], list(key[1])), live.pop(key), weight))
        for key in present:
            if key not in live:
                live[key] = weight
    for key, birth in live.items():
        records.append(((key[0], list(key[1])), birth, weight))
    return records


def _keys(levels):
    return {(q, tuple(sorted(c))) for q, level in enumerate(levels) for c in level}


def networkx_per_edge(edges, max_q):
    """The plain recipe: add the edge to an nx.Graph, enumerate its cliques again, union-find again."""
    import networkx as nx
    order = _stable_order(edges)
    graph = nx.Graph()

    def after_each_step():
        for i in order:
            u, v, _ = edges[i]
            graph.add_edge(u, v)
            by_size = networkx_cliques_by_size(graph, clique_bound(max_q, graph.number_of_nodes()))
            yield _keys(levels_from_cliques_by_size(by_size))

    return lives([edges[i][2] for i in order], after_each_step())


def gudhi_per_edge(edges, max_q):
    """GUDHI's way to a growing clique complex: one flag complex whose filtration value is the step at
    which each simplex appears (edge rank, so ties stay apart); after every step the components of the
    subcomplex present so far are recomputed with numpy/scipy."""
    order = _stable_order(edges)
    n_vertices = len({x for e in edges for x in e[:2]})
    ranked = [edges[i] for i in order]
    tree = gudhi_flag_complex(ranked, clique_bound(max_q, n_vertices),
                              filtrations=np.arange(1, len(ranked) + 1, dtype=float))
    by_dim, steps = gudhi_simplex_arrays(tree, with_filtration=True)
    by_step = [np.argsort(s, kind="stable") for s in steps]
    by_dim = [rows[o] for rows, o in zip(by_dim, by_step)]
    steps = [s[o] for s, o in zip(steps, by_step)]

    def after_each_step():
        for step in range(1, len(ranked) + 1):
            present = []
            for rows, appear in zip(by_dim, steps):
                count = int(np.searchsorted(appear, step, side="right"))
                if count == 0:
                    break
                present.append(rows[:count])
            levels = levels_from_simplex_arrays(present)
            yield {(q, c) for q, level in enumerate(levels) for c in level}

    return lives([e[2] for e in ranked], after_each_step())


def scipy_mst_level0(edges, max_q):
    """Level 0 alone is single linkage: the spanning-forest edges of Kruskal's order are exactly the
    steps that change a component. minimum_spanning_tree is run on the edge ranks (distinct, so the
    forest is the one the stable order picks); the merges are then replayed in rank order."""
    from scipy.sparse import coo_matrix
    from scipy.sparse.csgraph import minimum_spanning_tree
    m = len(edges)
    if m == 0:
        return []
    ends = np.asarray([(u, v) for u, v, _ in edges], dtype=np.int64)
    weights = np.asarray([w for _, _, w in edges], dtype=float)
    labels, ids = np.unique(ends.ravel(), return_inverse=True)
    ids = ids.reshape(-1, 2)
    order = np.argsort(weights, kind="stable")
    rank = np.empty(m)
    rank[order] = np.arange(1, m + 1)
    n = len(labels)
    forest = minimum_spanning_tree(coo_matrix((rank, (ids[:, 0], ids[:, 1])), shape=(n, n)).tocsr()).tocoo()
    steps = np.argsort(forest.data)
    parent = list(range(n))
    members = {}  # root -> (sorted labels, birth)

    def root(x):
        while parent[x] != x:
            parent[x] = parent[parent[x]]
            x = parent[x]
        return x

    records = []
    labels = labels.tolist()
    for a, b, r in zip(forest.row[steps].tolist(), forest.col[steps].tolist(), forest.data[steps].tolist()):
        w = float(weights[order[int(r) - 1]])
        merged = []
        for x in (root(a), root(b)):
            if x in members:
                vertices, birth = members.pop(x)
                records.append(((0, vertices), birth, w))
                merged.extend(vertices)
            else:
                merged.append(labels[x])
        ra, rb = root(a), root(b)
        parent[rb] = ra
        members[ra] = (sorted(merged), w)
    last = float(weights[order[-1]])
    records.extend(((0, vertices), birth, last) for vertices, birth in members.values())
    return records
