"""Clique percolation cases: the k-clique communities of one graph at one k, as networkx gives them.

A tool is (prepare, call, fingerprint, modules), as in recipes_layer: `prepare(load)` makes the
tool's input before the clock from the cached edge list that `load()` returns, `call(prepared, k)`
is the timed part. A user of `k_clique_communities` holds a networkx Graph, so networkx and the
drop-in both get the same Graph, built before the clock; `facetry_edges` takes the edge list itself
(the drop-in's conversion of a Graph is the difference). A generator is drained inside the clock.
`clique_percolation` computes every k from 2 to the clique number and is checked on its entry for
the case's k; `shared_faces` is networkx's definition by another route, a check where networkx does not
finish.
"""

import digest


class Unavailable(Exception):
    """The build has no clique percolation (an earlier commit as the baseline)."""


def _graph(load):
    import networkx as nx
    return nx.Graph(load())


def _edges(load):
    return load()


def _analysis(name):
    import facetry_analysis
    function = getattr(facetry_analysis, name, None)
    if function is None:
        raise Unavailable(f"facetry_analysis has no {name}")
    return function


def _needs(name, prepare):
    """`prepare` after checking that the build has facetry_analysis.`name`."""
    def checked(load):
        _analysis(name)
        return prepare(load)
    return checked


def networkx_communities(graph, k):
    from networkx.algorithms.community import k_clique_communities
    return list(k_clique_communities(graph, k))


def shared_face_communities(graph, k):
    """networkx's communities by another route, a check where networkx runs out of time: the maximal
    cliques of at least k vertices, two of them joined when they share k - 1 vertices, that is a
    (k - 1)-subset, found through a table of the subsets each clique holds. Cost: the (k - 1)-subsets
    of the maximal cliques."""
    from collections import defaultdict
    from itertools import combinations

    import networkx as nx
    cliques = [sorted(c) for c in nx.find_cliques(graph) if len(c) >= k]
    parent = list(range(len(cliques)))

    def root(i):
        while parent[i] != i:
            parent[i] = parent[parent[i]]
            i = parent[i]
        return i

    first_holder = {}
    for i, clique in enumerate(cliques):
        for face in combinations(clique, k - 1):
            j = first_holder.setdefault(face, i)
            if j != i:
                parent[root(i)] = root(j)
    members = defaultdict(set)
    for i, clique in enumerate(cliques):
        members[root(i)].update(clique)
    return [frozenset(m) for m in members.values()]


def facetry_communities(graph, k):
    return list(_analysis("k_clique_communities")(graph, k))


def facetry_every_k(graph, k):
    return _analysis("clique_percolation")(graph)


def tools(case):
    """{tool: (prepare, call, fingerprint, modules)}; the case's k is its clique bound `max_q`."""
    k = case.max_q
    return {
        "facetry": (_needs("k_clique_communities", _graph), facetry_communities, digest.communities,
                    ["facetry_analysis", "networkx"]),
        "facetry_edges": (_needs("k_clique_communities", _edges), facetry_communities, digest.communities,
                          ["facetry_analysis"]),
        "clique_percolation": (_needs("clique_percolation", _graph), facetry_every_k,
                               lambda every_k: digest.communities(every_k.get(k, []), every_k),
                               ["facetry_analysis", "networkx"]),
        "networkx_kcc_k": (_graph, networkx_communities, digest.communities, ["networkx"]),
        "shared_faces": (_graph, shared_face_communities, digest.communities, ["networkx"]),
    }
