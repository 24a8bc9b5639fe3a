"""Hypergraph inputs, the conjugate complex and the singleton conventions.

Every form of one hypergraph must give the components of its mapping form; the components and the
singleton conventions must equal HyperNetX's s-components (s = q + 1), edges and nodes, where
HyperNetX is installed; the conjugate must be the brute-force transpose.
"""

import math
import os
import pathlib
import subprocess
import sys

import pytest
from hypothesis import given, settings, strategies as st

import reference

fa = pytest.importorskip("facetry_analysis")

DATA = pathlib.Path(__file__).resolve().parents[3] / "examples" / "data"

# Named edges over a few vertices, with repeats, nested and disjoint edges.
HYPERGRAPH = {"A": [1, 2, 3], "B": [2, 3, 4], "C": [5, 6], "D": [6], "E": [1, 2, 3, 4], "F": [7]}
VERTICES = [1, 2, 3, 4, 5, 6, 7]


def as_levels(result):
    return [sorted((c.members, c.vertices) for c in level) for level in result.levels]


def as_sets(result):
    return [sorted((sorted(c.members), c.vertices) for c in level) for level in result.levels]


def incidence_rows():
    return [[int(v in HYPERGRAPH[e]) for v in VERTICES] for e in HYPERGRAPH]


def dense(axis=0, weighted=False):
    np = pytest.importorskip("numpy")
    rows = np.array(incidence_rows(), dtype=float if weighted else int)
    if weighted:  # incidences at 0.5 and above, non-incidences below
        rows = np.where(rows == 1, 0.5 + 0.1 * np.arange(rows.shape[1]), 0.49 - 0.1 * np.arange(rows.shape[1]))
    matrix = rows if axis == 0 else rows.T
    return fa.IncidenceMatrix(matrix, axis=axis, threshold=0.5 if weighted else None,
                              names=list(HYPERGRAPH), vertices=VERTICES)


def sparse(kind, axis=0, weighted=False):
    sp = pytest.importorskip("scipy.sparse")
    given = dense(axis, weighted)
    return fa.IncidenceMatrix(getattr(sp, kind)(given.matrix), axis=axis, threshold=given.threshold,
                              names=given.names, vertices=given.vertices)


def nested_lists():
    pytest.importorskip("numpy")  # which reads every matrix
    return fa.IncidenceMatrix(incidence_rows(), names=list(HYPERGRAPH), vertices=VERTICES)


def frame(columns=("edges", "nodes"), extra_first=False):
    pd = pytest.importorskip("pandas")
    rows = [(e, v) for e, vs in HYPERGRAPH.items() for v in vs]
    table = pd.DataFrame(rows, columns=list(columns))
    table["weight"] = 1.0
    if extra_first:
        table.insert(0, "id", range(len(table)))
    return table


def hypernetx():
    hnx = pytest.importorskip("hypernetx")
    return hnx.Hypergraph(HYPERGRAPH)


def xgi():
    xgi = pytest.importorskip("xgi")
    return xgi.Hypergraph(HYPERGRAPH)


FORMS = [
    pytest.param(lambda: (dense(), {}), id="numpy 0/1, a simplex per row"),
    pytest.param(lambda: (dense(axis=1), {}), id="numpy 0/1, a simplex per column"),
    pytest.param(lambda: (dense(weighted=True), {}), id="numpy weighted, threshold"),
    pytest.param(lambda: (dense(axis=1, weighted=True), {}), id="numpy weighted, a simplex per column"),
    pytest.param(lambda: (sparse("csr_array"), {}), id="csr_array"),
    pytest.param(lambda: (sparse("csc_matrix", axis=1), {}), id="csc_matrix, a simplex per column"),
    pytest.param(lambda: (sparse("coo_array", weighted=True), {}), id="coo_array weighted"),
    pytest.param(lambda: (nested_lists(), {}), id="nested lists"),
    pytest.param(lambda: (frame(), {}), id="frame, first two columns"),
    pytest.param(lambda: (frame(("e", "n"), extra_first=True), {"edge_col": "e", "node_col": "n"}),
                 id="frame, columns by name"),
    pytest.param(lambda: (frame(extra_first=True), {"edge_col": 1, "node_col": 2}), id="frame, columns by position"),
    pytest.param(lambda: (frame(("e", "v"))[["v", "e", "weight"]], {"edge_col": "e", "node_col": "v"}),
                 id="frame, node column first"),
    pytest.param(lambda: (hypernetx(), {}), id="HyperNetX Hypergraph"),
    pytest.param(lambda: (xgi(), {}), id="XGI Hypergraph"),
]


@pytest.mark.parametrize("singletons", ["keep", "drop", "all"])
@pytest.mark.parametrize("make", FORMS)
def test_every_form_gives_the_components_of_its_mapping(make, singletons):
    given, columns = make()
    expected = fa.simplex_components(HYPERGRAPH, singletons=singletons)
    result = fa.simplex_components(given, singletons=singletons, **columns)
    assert as_levels(result) == as_levels(expected)
    assert dict(zip(result.names, map(set, result.simplices))) == {e: set(vs) for e, vs in HYPERGRAPH.items()}


@pytest.mark.parametrize("make", FORMS)
def test_the_conjugate_keeps_the_form_and_transposes(make):
    given, columns = make()
    conjugate = fa.conjugate(given, **columns)
    assert type(conjugate) is type(given)
    expected = {v: {e for e, vs in HYPERGRAPH.items() if v in vs} for v in VERTICES}
    result = fa.simplex_components(conjugate, **columns)
    assert {name: set(s) for name, s in zip(result.names, result.simplices)} == expected
    twice = fa.simplex_components(fa.conjugate(conjugate, **columns), **columns)
    # XGI's dual of its dual lists the edges in an order of its own.
    assert as_sets(twice) == as_sets(fa.simplex_components(HYPERGRAPH))


SIMPLEX_LISTS = st.lists(st.lists(st.sampled_from("abcdefg"), max_size=5), max_size=8)


@given(SIMPLEX_LISTS)
def test_the_conjugate_of_a_list(simplices):
    conjugate = fa.conjugate(simplices)
    assert conjugate == {v: tuple(i for i, s in enumerate(simplices) if v in s)
                         for v in sorted({v for s in simplices for v in s})}
    # Its q-components are the brute-force ones of the transpose, named by vertex.
    result = fa.simplex_components(conjugate)
    names = list(conjugate)
    assert [sorted(sorted(c.members) for c in level) for level in result.levels] == [
        sorted(sorted(names[i] for i in c) for c in level)
        for level in reference.simplex_components(list(conjugate.values()))]


@given(st.lists(st.lists(st.booleans(), min_size=4, max_size=4), max_size=6), st.sampled_from([0, 1]))
def test_a_matrix_reads_as_the_rows_it_holds(rows, axis):
    np = pytest.importorskip("numpy")
    matrix = np.array(rows, dtype=bool).reshape(len(rows), 4)
    named = fa.IncidenceMatrix(matrix if axis == 0 else matrix.T, axis=axis)
    as_lists = [[j for j in range(4) if row[j]] for row in rows]
    assert named.simplices() == dict(enumerate(as_lists))
    assert as_levels(fa.simplex_components(named)) == as_levels(fa.simplex_components(as_lists))


def test_a_sparse_threshold_at_or_below_zero_makes_the_zeros_incidences():
    np = pytest.importorskip("numpy")
    sp = pytest.importorskip("scipy.sparse")
    matrix = np.array([[0.0, -1.0, 2.0], [0.0, 0.0, 0.0]])
    for threshold, expected in [(0, {0: [0, 2], 1: [0, 1, 2]}), (-1, {0: [0, 1, 2], 1: [0, 1, 2]}),
                                (1, {0: [2], 1: []})]:
        assert fa.IncidenceMatrix(sp.csr_array(matrix), threshold=threshold).simplices() == expected
        assert fa.IncidenceMatrix(matrix, threshold=threshold).simplices() == expected


def test_nan_entries_are_no_incidences_and_explicit_zeros_none():
    np = pytest.importorskip("numpy")
    sp = pytest.importorskip("scipy.sparse")
    assert fa.IncidenceMatrix(np.array([[math.nan, 1.0]]), threshold=0.5).simplices() == {0: [1]}
    stored_zero = sp.csr_array((np.array([0, 1]), np.array([0, 1]), np.array([0, 2])), shape=(1, 2))
    assert fa.IncidenceMatrix(stored_zero).simplices() == {0: [1]}


def test_an_int_array_stays_rows_of_labels():
    np = pytest.importorskip("numpy")
    result = fa.simplex_components(np.array([[0, 1], [1, 1]]))
    assert result.simplices == [(0, 1), (1,)]


def frame_with(rows, columns=("edges", "nodes")):
    pd = pytest.importorskip("pandas")
    return pd.DataFrame(rows, columns=list(columns))


def matrix(rows, **options):
    np = pytest.importorskip("numpy")
    return fa.IncidenceMatrix(np.array(rows), **options)


def raw_sparse():
    sp = pytest.importorskip("scipy.sparse")
    return sp.csr_array([[1, 0], [1, 1]])


# (the input and the options of simplex_components, the error, a part of its message)
ERRORS = [
    (lambda: matrix([[1, 0], [0, 2]]), ValueError,
     "the incidence matrix has the entry 2 at (1, 1), which is neither 0 nor 1; pass threshold= to slice"),
    (lambda: matrix([[1, 0], [0, 2]], axis=1), ValueError, "the entry 2 at (1, 1)"),
    (lambda: matrix([[1, 0, 0.5]]).transposed(), ValueError, "the entry 0.5 at (0, 2)"),
    (lambda: matrix([1, 0]), ValueError, "expected the incidence matrix as a 2-D array, got an array of shape (2,)"),
    (lambda: matrix([["a", "b"]]), TypeError, "expected the incidence matrix to hold real numbers"),
    (lambda: matrix([[1, 0]], axis=2), ValueError, "axis must be 0 (a simplex per row) or 1 (a simplex per column)"),
    (lambda: matrix([[1, 0]], threshold="0.5"), TypeError, "threshold must be a number, got '0.5'"),
    (lambda: matrix([[1, 0]], names=["x", "y"]), ValueError, "names has 2 entries for the 1 simplices"),
    (lambda: matrix([[1, 0]], vertices=["v", "v"]), ValueError, "vertices holds 'v' twice (at 0 and 1)"),
    (lambda: matrix([[1, 0]], vertices=[[1], 2]), TypeError, "vertices[0] is the unhashable [1]"),
    (lambda: (frame_with([("e", 1)]), {"edge_col": "edge"}), ValueError,
     "the incidence frame has no column 'edge' (its columns: edges, nodes); name the edge and node columns"),
    (lambda: (frame_with([("e", 1)]), {"node_col": 0}), ValueError, "edge_col and node_col name the same column"),
    (lambda: (frame_with([("e", 1)], ("c", "c")), {"edge_col": "c"}), ValueError,
     "the incidence frame has 2 columns named 'c'; pass edge_col= a position"),
    (lambda: frame_with([(math.nan, 1)]), ValueError, "row 0 of the incidence frame has the edge nan"),
    (lambda: frame_with([("e", math.nan)]), ValueError, "simplices['e'] has the vertex nan"),
    (raw_sparse, TypeError, "a scipy.sparse matrix is read only as an incidence matrix: pass IncidenceMatrix(matrix)"),
    (lambda: [{1, 2}, 3], TypeError,
     "simplices[1] is 3: expected an iterable of vertex labels (a set, list or tuple); simplices are read from an "
     "iterable of simplices (each an iterable of vertex labels), a mapping name -> simplex, a HyperNetX or XGI "
     "Hypergraph, an incidence frame or an IncidenceMatrix"),
    (lambda: ([[1]], {"singletons": "none"}), ValueError, "singletons must be 'keep', 'drop' or 'all', got 'none'"),
]


@pytest.mark.parametrize("make, error, message", ERRORS)
def test_refused_inputs_name_what_is_accepted(make, error, message):
    with pytest.raises(error) as raised:
        made = make()
        given, options = made if isinstance(made, tuple) else (made, {})
        fa.simplex_components(given, **options)
    assert message in str(raised.value)


@pytest.mark.slow
@pytest.mark.skipif(os.environ.get("FACETRY_EMULATED") == "1",
                    reason="a child interpreter would be the host's, not the emulated one")
def test_no_optional_package_is_imported_for_plain_input():
    code = (
        "import sys, facetry_analysis as fa\n"
        "fa.simplex_components([{1, 2}, {2, 3}], singletons='all'); fa.conjugate({'x': [1]})\n"
        "list(fa.k_clique_communities([(1, 2), (2, 3), (1, 3)], 3)); fa.clique_percolation([(1, 2)])\n"
        "print(sorted(m for m in ('hypernetx', 'xgi', 'pandas', 'scipy', 'networkx') if m in sys.modules))\n"
    )
    out = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, check=True).stdout
    assert out.strip() == "[]"


# HyperNetX as the oracle: its s-edge-components are level s - 1 under its singleton conventions,
# and its s-node-components are those of the conjugate.
NAMED_EDGES = st.dictionaries(st.sampled_from("ABCDEFGHIJ"), st.frozensets(st.integers(0, 7), min_size=1, max_size=5),
                              min_size=1, max_size=8)


def hypernetx_components(H, s, edges, return_singletons):
    return sorted(sorted(map(str, c)) for c in H.s_connected_components(s=s, edges=edges,
                                                                          return_singletons=return_singletons))


def ours(simplices, q, singletons):
    result = fa.simplex_components(simplices, singletons=singletons)
    return sorted(sorted(map(str, c.members)) for c in result.levels[q])


@settings(max_examples=40)
@given(NAMED_EDGES)
def test_s_components_equal_hypernetx(edges):
    hnx = pytest.importorskip("hypernetx")
    H = hnx.Hypergraph({e: sorted(vs) for e, vs in edges.items()})
    largest = max(len(vs) for vs in edges.values())
    for s in range(1, largest + 1):
        assert ours(H, s - 1, "drop") == hypernetx_components(H, s, True, False)
        assert ours(H, s - 1, "all") == hypernetx_components(H, s, True, True)
    dual = fa.conjugate(H)
    most_edges = max(len(vs) for vs in fa.conjugate(edges).values())
    for s in range(1, most_edges + 1):
        assert ours(dual, s - 1, "drop") == hypernetx_components(H, s, False, False)
        assert ours(dual, s - 1, "all") == hypernetx_components(H, s, False, True)


def test_the_three_conventions_on_sgb_lesmis():
    simplices = fa.read_simplices(str(DATA / "sgb-lesmis.simplices"), timed=True)
    counts = {mode: fa.simplex_components(simplices, singletons=mode).q_vector[1] for mode in ("keep", "drop", "all")}
    assert counts == {"keep": 57, "drop": 18, "all": 162}
    hnx = pytest.importorskip("hypernetx")
    H = hnx.Hypergraph(simplices)
    assert len(list(H.s_connected_components(s=2))) == 18
    assert len(list(H.s_connected_components(s=2, return_singletons=True))) == 162


def test_xgi_connected_components_are_the_vertices_of_level_0():
    xgi = pytest.importorskip("xgi")
    H = xgi.Hypergraph(HYPERGRAPH)
    H.add_node(99)  # an isolated node: an empty simplex of the conjugate
    assert sorted(map(sorted, xgi.connected_components(H))) == sorted(
        [sorted(c.vertices) for c in fa.simplex_components(H).levels[0]] + [[99]])
    assert fa.simplex_components(fa.conjugate(H)).simplices[-1] == ()
