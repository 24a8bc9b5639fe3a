"""F1 recipes: the q-components of an explicit simplex list at every level q.

Each returns what facetry returns: levels[q] = list of sets of simplex positions, for q = 0 to the
largest dimension; a simplex takes part at level q when it has at least q + 1 vertices; level 0 is
in ascending order of the smallest position (as facetry promises), the other levels in any order.
The inputs hold no repeated vertex within a simplex (datasets.py makes sure of it).
"""

import numpy as np


def facetry_levels(simplices, max_q=None):
    import facetry
    return facetry.py_find_hierarchical_q_components(simplices)


def _ordered_level0(levels):
    if levels:
        levels[0].sort(key=min)
    return levels


def hnx_levels(simplices, max_q=None):
    """HyperNetX: one s_connected_components call per level with s = q + 1. return_singletons=True
    keeps isolated simplices but also returns the simplices with fewer than s vertices, which are
    dropped here."""
    import hypernetx as hnx
    if not simplices:
        return []
    sizes = [len(s) for s in simplices]
    hypergraph = hnx.Hypergraph(simplices)
    levels = []
    for q in range(max(sizes)):
        level = []
        for component in hypergraph.s_connected_components(s=q + 1, edges=True, return_singletons=True):
            kept = {int(e) for e in component if sizes[e] >= q + 1}
            if kept:
                level.append(kept)
        levels.append(level)
    return _ordered_level0(levels)


def scipy_incidence_levels(simplices, max_q=None):
    """The sparse recipe behind HyperNetX: C = BᵀB counts the shared vertices of every pair of
    simplices; level q is the connected components of C >= q + 1 over the simplices of >= q + 1
    vertices (C's diagonal holds the sizes, so smaller simplices drop out by themselves)."""
    from scipy.sparse import csr_matrix
    from scipy.sparse.csgraph import connected_components
    n = len(simplices)
    if n == 0:
        return []
    sizes = np.fromiter(map(len, simplices), dtype=np.int64, count=n)
    flat = np.fromiter((v for s in simplices for v in s), dtype=np.int64, count=int(sizes.sum()))
    _, vertex_ids = np.unique(flat, return_inverse=True)
    columns = np.repeat(np.arange(n), sizes)
    incidence = csr_matrix((np.ones(len(flat), dtype=np.int32), (vertex_ids, columns)),
                           shape=(int(vertex_ids.max()) + 1 if len(flat) else 0, n))
    overlaps = (incidence.T @ incidence).tocsr()
    del incidence
    levels = []
    for q in range(int(sizes.max())):
        near = overlaps.copy()
        near.data = (near.data >= q + 1).astype(np.int8)
        near.eliminate_zeros()
        _, labels = connected_components(near, directed=False)
        del near
        members = np.flatnonzero(sizes >= q + 1)
        order = np.argsort(labels[members], kind="stable")
        members = members[order]
        cuts = (np.flatnonzero(np.diff(labels[members])) + 1).tolist()
        ids = members.tolist()
        starts, ends = [0] + cuts, cuts + [len(ids)]
        level = [set(ids[a:b]) for a, b in zip(starts, ends)]
        if q == 0:  # members ascend within a label, so ids[a] is each component's smallest
            level = [c for _, c in sorted(zip((ids[a] for a in starts), level), key=lambda t: t[0])]
        levels.append(level)
    return levels
