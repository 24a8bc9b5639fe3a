"""The benchmark cases: which input, which bound, which tools. Standard library only.

A case's `source` names how its input is made (datasets.py builds it); `series` and `size` let the
runner skip a tool on the larger members of a series once it has run out of time or memory on a
smaller one, and give the x axis of the plots.
"""

from dataclasses import dataclass, field

SIMPLICES, GRAPH, PERSISTENCE = "F1", "F2", "F3"
PERCOLATION = "CP"
S_METRICS = "S"
BLOWUP_LIMIT_S = 30

FUNCTION_TITLES = {
    SIMPLICES: "F1: q-components of a simplex list (all levels)",
    GRAPH: "F2: q-components of a graph's clique complex (all levels, cliques of at most K vertices)",
    PERSISTENCE: "F3: persistence of the q-components over edge weights (one step per edge)",
    PERCOLATION: "Clique percolation: the k-clique communities of a graph (networkx's k_clique_communities)",
    S_METRICS: "S: the s-line graph and the s-metrics of a hypergraph (edges as nodes)",
}

# Peers per function; "facetry" is always first and is the reference for every check.
TOOLS = {
    SIMPLICES: ["facetry", "core", "hnx", "scipy_incidence"],
    GRAPH: ["facetry", "core", "networkx", "gudhi", "igraph_cliques"],
    PERSISTENCE: ["facetry", "core", "gudhi_per_edge", "networkx_per_edge", "scipy_mst_level0", "facetry_graph_final"],
    PERCOLATION: ["facetry", "facetry_edges", "clique_percolation", "networkx_kcc_k", "shared_faces"],
    S_METRICS: ["facetry", "hnx_s"],
}

UNBOUNDED_GRAPH_TOOLS = ["networkx_kcc", "igraph_maximal"]
# the skewed family measures facetry's own scaling to 10M simplices: the call and the core alone
SKEWED_TOOLS = ("facetry", "core")

TOOL_TITLES = {
    "facetry": "facetry",
    "hnx": "HyperNetX s_connected_components per level",
    "scipy_incidence": "scipy incidence product BᵀB per level",
    "networkx": "networkx enumerate_all_cliques + UnionFind",
    "gudhi": "GUDHI SimplexTree expansion + scipy components",
    "igraph_cliques": "igraph cliques(0, K), enumeration only",
    "igraph_maximal": "igraph maximal_cliques(), enumeration only",
    "networkx_kcc": "networkx k_clique_communities per level",
    "gudhi_per_edge": "GUDHI flag filtration + per-edge scipy components",
    "networkx_per_edge": "networkx recipe recomputed per edge",
    "scipy_mst_level0": "scipy minimum_spanning_tree, level 0 only",
    "facetry_graph_final": "facetry's graph function on the final graph (the same bound), once",
    "hnx_s": "HyperNetX get_linegraph, edge_diameter and s_centrality_measures",
    "facetry_baseline": "facetry built at the baseline commit (run.py --baseline)",
    "core": "the core's entry alone, timed by the C++ driver on the input as flat arrays (core_driver/)",
    "engine": "facetry_analysis._engine on numpy arrays of the same ids",
    "layer_array": "facetry_analysis on a numpy array of the input",
    "layer_list": "facetry_analysis on the Python lists",
    "numpy_array": "numpy over the same Python lists (the conversion floor)",
    "command": "the facetry command on a file of the input, summary output",
    "command_json": "the facetry command on a file of the input, --json",
    "facetry_edges": "facetry_analysis.k_clique_communities on the edge list (not a networkx Graph)",
    "clique_percolation": "facetry_analysis.clique_percolation: every k at once, checked at the case's k",
    "networkx_kcc_k": "networkx k_clique_communities(G, k)",
    "shared_faces": "networkx find_cliques, the cliques of k or more vertices joined through their shared "
                    "(k − 1)-subsets in a Python union-find (networkx's definition by another route)",
}

# The layer cases (ids "L-..."): the analysis layer and the command measured against the engine and the
# native module on the same input. Which tools apply depends on the function; with --baseline the
# layer and the command run a second time as built at the baseline commit ("<tool>_baseline").
LAYER_TOOLS = {
    SIMPLICES: ["facetry", "engine", "layer_list", "numpy_array", "command", "command_json"],
    GRAPH: ["facetry", "engine", "layer_array", "layer_list", "numpy_array", "command", "command_json"],
    PERSISTENCE: ["facetry", "engine", "layer_array", "layer_list", "numpy_array", "command", "command_json"],
}
# no baseline twin: numpy is the same at every commit, and the native call and the engine, compared
# with each other in the same run, are what the layer and the command are measured against
NOT_REBUILT = ("facetry", "engine", "numpy_array")


@dataclass(frozen=True)
class Case:
    id: str
    function: str
    label: str
    source: tuple
    series: str
    max_q: object = None  # None: no bound (the graph functions only)
    quick: bool = False
    size_hint: int = 0  # orders the members of a series; the real size is measured from the input
    tools: tuple = field(default=())
    limit_s: float = 0  # overrides the function's time limit when set
    layer: bool = False  # a layer case: its own tools and table, and facetry too skips after a failure
    memory_gb: float = 0  # raises the address-space limit for this case when set

    def tool_list(self):
        if self.layer:
            return list(self.tools or LAYER_TOOLS[self.function])
        if self.tools:
            return list(self.tools)
        # Without a bound the levels below the top are clique percolation's communities, and the
        # maximal cliques are the floor of facetry's route.
        unbounded_graph = self.function == GRAPH and self.max_q is None
        return TOOLS[self.function] + (UNBOUNDED_GRAPH_TOOLS if unbounded_graph else [])


def _f1():
    real = [
        ("sgb-lesmis", "sgb-lesmis.simplices", True),
        ("email-Enron", "email-Enron.simplices", False),
        ("contact-high-school", "contact-high-school.simplices", False),
        ("congress-bills", "congress-bills-1989-2004.simplices", False),
        ("tags-math-sx", "tags-math-sx-first150k.simplices", False),
    ]
    cases = [Case(f"F1-{name}", SIMPLICES, name, ("simplices_file", fname), f"real:{name}", quick=quick)
             for name, fname, quick in real]
    for n, label, quick in [(1_000, "1k", True), (10_000, "10k", False), (100_000, "100k", False),
                            (1_000_000, "1M", False)]:
        cases.append(Case(f"F1-random-{label}", SIMPLICES, f"random {label} simplices (≤10 vertices)",
                          ("random_simplices", n, 42), "random", quick=quick, size_hint=n))
    # Skewed random simplices, 1 to 10 vertices, vertex int(V u^1.8) with V = n/2: the core's scaling
    # from cache-sized to memory-sized inputs (the 10M call peaks near 15 GB).
    for n, label in [(10_000, "10k"), (100_000, "100k"), (1_000_000, "1M"), (3_000_000, "3M"),
                     (10_000_000, "10M")]:
        cases.append(Case(f"F1-skewed-{label}", SIMPLICES, f"skewed {label} simplices (1–10 vertices, V u^1.8)",
                          ("skewed_simplices", n, 42), "skewed", size_hint=n, tools=SKEWED_TOOLS,
                          memory_gb=16 if n >= 10_000_000 else 0))
    # One simplex far larger than the rest (a hyperedge holding every vertex): 10^5 levels, and every
    # other simplex lies inside it.
    cases.append(Case("F1-large-simplex", SIMPLICES, "one simplex of 100k vertices and its 33k triples",
                      ("large_simplex", 100_000), "large-simplex", size_hint=100_000))
    # Every simplex holds one core and a vertex of its own: each pair overlaps in the whole core.
    cases.append(Case("F1-sunflower", SIMPLICES, "100k simplices sharing a core of 10 vertices",
                      ("sunflower", 100_000, 10), "sunflower", size_hint=100_000))
    cases.append(Case("F1-sunflowers", SIMPLICES, "100 sunflowers of 1k simplices, cores of 8 among 30 vertices",
                      ("sunflowers", 100, 1_000, 8, 30, 42), "sunflowers", size_hint=100_000))
    # Simplices nested in one chain, 0..k - 1 for every k: the faces of a filtration listed with it.
    cases.append(Case("F1-nested-chain", SIMPLICES, "a chain of 3k nested simplices",
                      ("nested_chain", 3_000), "nested-chain", size_hint=3_000))
    return cases


def _f2():
    cases = [
        Case("F2-gnm-100-3000", GRAPH, "G(100, 3000)", ("gnm", 100, 3000, 42), "gnm-unbounded", None,
             size_hint=3000),
        Case("F2-gnm-200-10000-K5", GRAPH, "G(200, 10000), K=5", ("gnm", 200, 10000, 42), "gnm-K5", 5,
             size_hint=10000),
    ]
    for n, label in [(1_000, "1k"), (20_000, "20k"), (100_000, "100k")]:
        for max_q, bound in [(None, "unbounded"), (4, "K4")]:
            tag = "" if max_q is None else ", K=4"
            cases.append(Case(f"F2-hk-{label}-{bound}", GRAPH, f"Holme-Kim n={label}{tag}",
                              ("holme_kim", n, 5, 0.5, 42), f"hk-{bound}", max_q,
                              quick=(n == 1_000), size_hint=n))
    # clique number of each graph; with no bound a graph of clique number w has at least 2^w - 1
    # cliques, so from w = 30 on nobody can finish and a short limit says as much
    real = [("karate", 5, 4), ("lesmis", 10, 4), ("ca-GrQc", 44, 4), ("ca-HepTh", 32, 4),
            ("facebook-combined", 69, 4), ("email-Eu-core", 18, 4), ("jazz", 30, 5), ("sgb-miles", 0, 4)]
    for name, omega, k in real:
        for max_q, bound in ([] if omega == 0 else [(None, "unbounded")]) + [(k, f"K{k}")]:
            tag = f" (ω={omega})" if max_q is None else f", K={k}"
            cases.append(Case(f"F2-{name}-{bound}", GRAPH, f"{name}{tag}", ("edges_file", f"{name}.edges"),
                              f"real:{name}-{bound}", max_q, quick=(name == "karate"),
                              limit_s=BLOWUP_LIMIT_S if max_q is None and omega >= 30 else 0))
    for k in (12, 20, 30):
        cases.append(Case(f"F2-planted-{k}", GRAPH, f"planted {k}-clique in G(5000, 20000)",
                          ("planted_clique", 5000, 20000, k, 42), "planted-unbounded", None, size_hint=k,
                          limit_s=BLOWUP_LIMIT_S if k >= 30 else 0))
    cases.append(Case("F2-planted-30-K4", GRAPH, "planted 30-clique in G(5000, 20000), K=4",
                      ("planted_clique", 5000, 20000, 30, 42), "planted-K4", 4, size_hint=30))
    return cases


def _f3():
    cases = [
        Case("F3-karate", PERSISTENCE, "karate (interaction counts, ties), K=4",
             ("weighted_edges_file", "karate.edges"), "real:karate", 4, quick=True),
        Case("F3-lesmis", PERSISTENCE, "lesmis (co-appearances, ties), K=4",
             ("weighted_edges_file", "lesmis.edges"), "real:lesmis", 4, quick=True),
    ]
    for n in (300, 1000, 3000, 10000, 30000):
        cases.append(Case(f"F3-hk-{n}", PERSISTENCE, f"Holme-Kim n={n}, uniform weights, K=4",
                          ("holme_kim_weighted", n, 5, 0.5, 42), "hk", 4, size_hint=n))
    # the timestamped graphs form one series by edge count: a peer that runs out of time on one of
    # them is not run on the larger ones (facetry always is)
    temporal = [
        ("hospital-lyon", "first_contact_edges", "hospital-lyon.simplices", "first-contact time", 1283),
        ("contact-high-school", "first_contact_edges", "contact-high-school.simplices", "first-contact time",
         5818),
        ("contact-primary-school", "first_contact_edges", "contact-primary-school.simplices",
         "first-contact time", 8317),
        ("college-msg", "weighted_edges_file", "college-msg.edges", "first-message time", 13838),
        ("email-Eu", "first_contact_edges", "email-Eu.simplices", "first-contact time", 29299),
    ]
    for name, kind, fname, weight, edges in temporal:
        cases.append(Case(f"F3-{name}", PERSISTENCE, f"{name} ({weight}), K=4", (kind, fname),
                          "real-temporal", 4, size_hint=edges))
    # no bound: the per-edge recomputes cannot finish on these (2^ω cliques), so the peers are the
    # minimum spanning tree for level 0 and facetry's graph function on the final graph
    unbounded = [
        ("jazz", ("edges_file_uniform_weights", "jazz.edges", 42), "uniform weights", 30),
        ("ca-GrQc", ("edges_file_uniform_weights", "ca-GrQc.edges", 42), "uniform weights", 44),
        ("ca-HepTh", ("edges_file_uniform_weights", "ca-HepTh.edges", 42), "uniform weights", 32),
        ("contact-primary-school", ("first_contact_edges", "contact-primary-school.simplices"),
         "first-contact time", 25),
        ("email-Eu", ("first_contact_edges", "email-Eu.simplices"), "first-contact time", 35),
    ]
    for name, source, weight, omega in unbounded:
        cases.append(Case(f"F3-{name}-unbounded", PERSISTENCE, f"{name} ({weight}, ω={omega})", source,
                          f"real-unbounded:{name}", None, tools=("facetry", "scipy_mst_level0", "facetry_graph_final")))
    return cases


def _layer():
    """The analysis layer's cases, all generated: 1M random simplices, the Barabási–Albert and the
    1M-edge Holme–Kim graph, and the Holme–Kim persistence series from 10k to 1M edges (m = 5, so
    about 5n edges), its edges in random order with the timestamps 1, 2, ... ."""
    cases = [
        Case("L-simplices-random-1M", SIMPLICES, "random 1M simplices (≤10 vertices)",
             ("random_simplices", 1_000_000, 42), "layer-simplices", size_hint=1_000_000, layer=True),
        Case("L-graph-ba-100k", GRAPH, "Barabási–Albert n=100k, m=5", ("barabasi_albert", 100_000, 5, 42),
             "layer-ba", None, size_hint=500_000, layer=True),
        Case("L-graph-hk-1M", GRAPH, "Holme–Kim n=200k (1M edges, random order)",
             ("holme_kim_shuffled", 200_000, 5, 0.5, 42), "layer-hk", None, size_hint=1_000_000, layer=True),
    ]
    # The 1M-edge runs take most of the group's time: the layer on an array and the conversion
    # floor, measured up to 500k edges, are left out there.
    largest = ("facetry", "engine", "layer_list", "command")
    for n, label in [(2_000, "10k"), (6_000, "30k"), (20_000, "100k"), (100_000, "500k"), (200_000, "1M")]:
        cases.append(Case(f"L-persistence-hk-{label}-K4", PERSISTENCE,
                          f"Holme–Kim n={n:,} ({label} edges, time order random), K=4",
                          ("holme_kim_temporal", n, 5, 0.5, 42), "layer-hk-persistence", 4, size_hint=5 * n,
                          tools=largest if n == 200_000 else (), layer=True))
    # No bound: more cliques on the same edges, so the largest member of the series (a tool that ran
    # out on the bounded 1M edges is not tried here)
    cases.append(Case("L-persistence-hk-1M-unbounded", PERSISTENCE,
                      "Holme–Kim n=200,000 (1M edges, time order random), K=∞",
                      ("holme_kim_temporal", 200_000, 5, 0.5, 42), "layer-hk-persistence", None,
                      size_hint=5 * 200_000 + 1, tools=largest, layer=True))
    return cases


def _percolation():
    """The k-clique communities at one k against networkx, which lists the maximal cliques and
    compares every two of them that share a vertex: its cost grows with the square of the cliques
    that overlap. The k rides in `max_q`: level k - 2 of the clique complex bounded at k vertices
    holds the communities, so k is the clique bound that answers the question."""
    graphs = [("email-Eu-core", 4), ("ca-GrQc", 4), ("ca-HepTh", 4), ("jazz", 5), ("netscience", 3),
              ("power-grid", 3)]
    return [Case(f"CP-{name}-k{k}", PERCOLATION, f"{name}, k={k}", ("edges_file", f"{name}.edges"),
                 f"real:{name}-k{k}", k) for name, k in graphs]



def _s_metrics():
    """The s-metrics of five hypergraphs at s = 1, where the s-line graph is largest: Davis'
    southern women (one edge per event), HyperNetX's Les Misérables scenes, sgb-lesmis and seeded
    random ones. The metric and s travel in `max_q`, the parameter every recipe is given."""
    hypergraphs = [
        ("davis", "Davis southern women (events)", ("davis_southern_women",), True, 14),
        ("hnx-lesmis", "HyperNetX's Les Misérables scenes", ("hnx_lesmis_scenes",), True, 402),
        ("sgb-lesmis", "sgb-lesmis scenes", ("simplices_file", "sgb-lesmis.simplices"), False, 1000),
        ("random-20k", "random 20k edges (1–10 of 5k nodes)", ("random_hypergraph", 20_000, 5_000, 42), False, 20_000),
        ("random-100k", "random 100k edges (1–10 of 10k nodes)", ("random_hypergraph", 100_000, 10_000, 42), False,
         100_000),
    ]
    metrics = ("line_graph", "diameter", "eccentricity", "betweenness", "closeness", "harmonic")
    return [Case(f"S-{name}-{metric}", S_METRICS, f"{label}: {metric.replace('_', ' ')}, s=1", source,
                 f"s-{metric}", (metric, 1), quick=quick, size_hint=size)
            for name, label, source, quick, size in hypergraphs for metric in metrics]


ALL_CASES = _f1() + _f2() + _f3() + _layer() + _percolation() + _s_metrics()
CASES_BY_ID = {c.id: c for c in ALL_CASES}


def data_file_of(case):
    """The shared data file a case reads, or None for a generated input."""
    kind = case.source[0]
    return case.source[1] if "_file" in kind or kind == "first_contact_edges" else None
