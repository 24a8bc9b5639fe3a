"""F2 recipes: the q-components of a graph's clique complex at every level.

Each returns what facetry returns: levels[q] = list of vertex sets for q = 0 to m - 1, where m is the
size of the largest clique with at most K vertices (K = max_q, 0 counts as 1, None means the vertex
count). Level q groups the cliques of q + 1 vertices (its q-faces); two q-faces are in one group when
both lie in a common larger clique. Any two q-faces of a larger clique are already chained through its
(q + 2)-vertex subcliques, so joining the q + 2 faces of every (q + 2)-clique gives the same groups.
"""

from collections import defaultdict
from itertools import chain

import numpy as np


def clique_bound(max_q, n_vertices):
    if max_q is None:
        return max(n_vertices, 1)
    return max(int(max_q), 1)


def facetry_levels(edges, max_q):
    import facetry
    return facetry.py_find_hierarchical_q_components_within_graph(edges, max_q)


# networkx -------------------------------------------------------------------------------------------

def networkx_cliques_by_size(graph, bound):
    """enumerate_all_cliques yields cliques by ascending size; stop at the first one above the bound."""
    import networkx as nx
    by_size = defaultdict(list)
    for clique in nx.enumerate_all_cliques(graph):
        if len(clique) > bound:
            break
        by_size[len(clique)].append(tuple(sorted(clique)))
    return by_size


def levels_from_cliques_by_size(by_size):
    """Union-find per level over the q-faces, joined through the (q + 2)-cliques."""
    from networkx.utils import UnionFind
    if not by_size:
        return []
    top = max(by_size)
    levels = []
    for q in range(top):
        groups = UnionFind(by_size[q + 1])
        for clique in by_size.get(q + 2, ()):
            groups.union(*(clique[:i] + clique[i + 1:] for i in range(len(clique))))
        levels.append([set().union(*faces) for faces in groups.to_sets()])
    return levels


def networkx_levels(edges, max_q):
    import networkx as nx
    graph = nx.Graph(edges)
    by_size = networkx_cliques_by_size(graph, clique_bound(max_q, graph.number_of_nodes()))
    return levels_from_cliques_by_size(by_size)


# GUDHI + numpy/scipy --------------------------------------------------------------------------------

def _row_ids(blocks, base):
    """Equal rows get equal ids, across all blocks (arrays of one width, entries below `base`).
    Rows that fit into 64 bits as base-`base` numbers are packed and sorted as such; wider ones
    take a lexsort of the stacked rows."""
    rows = np.concatenate(blocks)
    width = rows.shape[1]
    if base ** width <= 2**64:
        keys = np.zeros(len(rows), dtype=np.uint64)
        for j in range(width):
            keys = keys * np.uint64(base) + rows[:, j].astype(np.uint64)
        _, ids = np.unique(keys, return_inverse=True)
    else:
        order = np.lexsort(rows.T[::-1])
        ordered = rows[order]
        fresh = np.empty(len(rows), dtype=bool)
        fresh[:1] = True
        fresh[1:] = (ordered[1:] != ordered[:-1]).any(axis=1)
        ids = np.empty(len(rows), dtype=np.int64)
        ids[order] = np.cumsum(fresh) - 1
    cuts = np.cumsum([len(b) for b in blocks])[:-1]
    return np.split(ids.ravel(), cuts)


def levels_from_simplex_arrays(by_dim):
    """by_dim[d] = int array (count, d + 1) of sorted simplices; levels of sorted vertex tuples."""
    from scipy.sparse import coo_matrix
    from scipy.sparse.csgraph import connected_components
    if not by_dim:
        return []
    labels = np.unique(by_dim[0])
    base = max(len(labels), 2)
    levels = []
    for q in range(len(by_dim)):
        faces = np.searchsorted(labels, by_dim[q])  # dense vertex numbers, same order
        cofaces = by_dim[q + 1] if q + 1 < len(by_dim) else None
        if cofaces is None or len(cofaces) == 0:
            levels.append([tuple(f) for f in by_dim[q].tolist()])
            continue
        cofaces = np.searchsorted(labels, cofaces)
        # ids of the faces, then of each coface's faces (coface minus column j); every such face is
        # a simplex, so its id is one of the faces' ids
        face_id, *coface_face_ids = _row_ids([faces] + [np.delete(cofaces, j, axis=1) for j in range(q + 2)],
                                             base)
        position = np.empty(len(faces), dtype=np.int64)
        position[face_id] = np.arange(len(faces))
        first = position[coface_face_ids[0]]
        others = position[np.concatenate(coface_face_ids[1:])]
        links = coo_matrix((np.ones(len(others), dtype=np.int8), (np.tile(first, q + 1), others)),
                           shape=(len(faces), len(faces)))
        _, groups = connected_components(links, directed=False)
        # the vertex set of a group is the union of its faces' vertices
        pairs = np.unique(np.repeat(groups.astype(np.int64), q + 1) * base + faces.ravel())
        group, vertex = np.divmod(pairs, base)
        cuts = (np.flatnonzero(np.diff(group)) + 1).tolist()
        vertices = labels[vertex].tolist()
        levels.append([tuple(vertices[a:b]) for a, b in zip([0] + cuts, cuts + [len(vertices)])])
    return levels


def gudhi_flag_complex(edges, bound, filtrations=None):
    """SimplexTree of the clique complex up to `bound` vertices; returns the tree."""
    import gudhi
    tree = gudhi.SimplexTree()
    if len(edges):
        ends = np.asarray([(e[0], e[1]) for e in edges], dtype=np.int64).T
        if filtrations is None:
            filtrations = np.zeros(ends.shape[1])
        tree.insert_batch(ends, filtrations)
    if bound == 1:
        tree.prune_above_dimension(0)
    else:
        tree.expansion(bound - 1)
    return tree


def gudhi_simplex_arrays(tree, with_filtration=False):
    rows, values = defaultdict(list), defaultdict(list)
    for simplex, value in tree.get_simplices():
        rows[len(simplex)].append(simplex)
        values[len(simplex)].append(value)
    dims = range(len(rows))
    by_dim = [np.sort(np.fromiter(chain.from_iterable(rows[d + 1]), dtype=np.int64,
                                  count=len(rows[d + 1]) * (d + 1)).reshape(-1, d + 1), axis=1) for d in dims]
    values = {d - 1: v for d, v in values.items()}
    if with_filtration:
        return by_dim, [np.asarray(values[d]) for d in dims]
    return by_dim


def gudhi_levels(edges, max_q):
    n_vertices = len({x for e in edges for x in e})
    tree = gudhi_flag_complex(edges, clique_bound(max_q, n_vertices))
    levels = levels_from_simplex_arrays(gudhi_simplex_arrays(tree))
    return [[set(c) for c in level] for level in levels]


# igraph: the enumeration stage alone ----------------------------------------------------------------

def igraph_cliques(edges, max_q):
    """igraph numbers vertices 0..n-1, so the labels are mapped first; returns (labels, cliques)."""
    import igraph
    labels = sorted({x for e in edges for x in e})
    index = {v: i for i, v in enumerate(labels)}
    graph = igraph.Graph(n=len(labels), edges=[(index[u], index[v]) for u, v in edges])
    bound = 0 if max_q is None else clique_bound(max_q, len(labels))
    return labels, graph.cliques(0, bound)


def igraph_maximal_cliques(edges, max_q):
    """The maximal cliques alone (unbounded cases): the floor of facetry's route."""
    import igraph
    labels = sorted({x for e in edges for x in e})
    index = {v: i for i, v in enumerate(labels)}
    graph = igraph.Graph(n=len(labels), edges=[(index[u], index[v]) for u, v in edges])
    return labels, graph.maximal_cliques()


def igraph_largest_maximal_cliques(result):
    """The largest maximal cliques are all the cliques of the clique number: facetry's top level."""
    labels, cliques = result
    if not cliques:
        return labels, {}
    top = max(len(c) for c in cliques)
    return labels, {top: [tuple(labels[i] for i in c) for c in cliques if len(c) == top]}


# networkx clique percolation: level q below the top holds the (q + 2)-clique communities and the
# maximal cliques of q + 1 vertices (they are in no (q + 2)-clique); the top level, the largest cliques.

def networkx_kcc_levels(edges, max_q):
    import networkx as nx
    from networkx.algorithms.community import k_clique_communities
    assert max_q is None, "clique percolation has no size bound"
    graph = nx.Graph(edges)
    graph.remove_edges_from(nx.selfloop_edges(graph))
    maximal = [frozenset(c) for c in nx.find_cliques(graph)]
    if not maximal:
        return []
    top = max(len(c) for c in maximal)
    levels = []
    for q in range(top):
        level = [set(c) for c in maximal if len(c) == q + 1]
        if q + 1 < top:
            level += [set(c) for c in k_clique_communities(graph, q + 2, cliques=maximal)]
        levels.append(level)
    return levels


def igraph_cliques_by_size(result):
    labels, cliques = result
    by_size = defaultdict(list)
    for clique in cliques:
        by_size[len(clique)].append(tuple(labels[i] for i in clique))
    return labels, by_size
