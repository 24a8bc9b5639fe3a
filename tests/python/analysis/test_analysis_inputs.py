"""The analysis layer's adapters: every input form against the native module on a relabelled copy.

The oracle relabels the caller's labels to ints by a mapping of its own, calls the native function
and maps back; the analysis layer must give the same components, in the caller's label objects.
"""

import json
import math
import os
import subprocess
import sys
from collections import Counter
from decimal import Decimal
from fractions import Fraction

import pytest

import facetry
import reference

fa = pytest.importorskip("facetry_analysis")


def native_graph(label_edges, max_q):
    """The native graph result in the caller's labels, as one Counter of frozensets per level."""
    labels = sorted({x for e in label_edges for x in e[:2]}, key=repr)
    ids = {label: i for i, label in enumerate(labels)}
    result = facetry.py_find_hierarchical_q_components_within_graph([(ids[u], ids[v]) for u, v, *_ in label_edges], max_q)
    return [Counter(frozenset(labels[i] for i in c) for c in level) for level in result]


def native_persistence(label_edges, max_q):
    labels = sorted({x for e in label_edges for x in e[:2]}, key=repr)
    ids = {label: i for i, label in enumerate(labels)}
    result = facetry.py_calculate_persistent_q_components([(ids[u], ids[v], w) for u, v, w in label_edges], max_q)
    return Counter((q, frozenset(labels[i] for i in vs), b, d) for (q, vs), b, d in result)


def labels_in(result_levels):
    return {v for level in result_levels for c in level for v in c}


TRIANGLE_TAIL = [("a", "b"), ("b", "c"), ("a", "c"), ("c", "d")]


def networkx_lesmis():
    nx = pytest.importorskip("networkx")
    graph = nx.les_miserables_graph()
    graph.add_node("Nobody")  # an isolated node is a vertex of its own: a self-loop for the oracle
    return graph, list(graph.edges()) + [("Nobody", "Nobody")]


def networkx_grid():
    nx = pytest.importorskip("networkx")
    graph = nx.grid_2d_graph(3, 4)  # tuple labels
    graph.add_edges_from([((0, 0), (1, 1)), ((1, 1), (0, 1))])
    return graph, list(graph.edges())


def numpy_ints():
    np = pytest.importorskip("numpy")
    array = np.array([[10, 20], [20, 30], [10, 30], [30, 7], [2**40, 7]])
    return array, [tuple(row) for row in array.tolist()]


def numpy_floats():
    np = pytest.importorskip("numpy")
    array = np.array([[0.0, 1.0, 0.5], [1.0, 2.0, 0.25], [0.0, 2.0, 2.0]])
    return array, [(0, 1), (1, 2), (0, 2)]


def numpy_huge_floats():
    np = pytest.importorskip("numpy")
    return np.array([[2.0**63, 1.0], [1.0, 2.0**70], [-(2.0**64), 1.0]]), [(2**63, 1), (1, 2**70), (-(2**64), 1)]


def pandas_frame():
    pd = pytest.importorskip("pandas")
    frame = pd.DataFrame({"source": ["x", "y", "x"], "target": ["y", "z", "z"], "weight": [1, 2, 3]})
    return frame, [("x", "y"), ("y", "z"), ("x", "z")]


class Unordered:
    """A label whose comparison raises an error that is not a TypeError."""

    def __init__(self, name):
        self.name = name

    def __hash__(self):
        return hash(self.name)

    def __eq__(self, other):
        return isinstance(other, Unordered) and self.name == other.name

    def __lt__(self, other):
        raise ValueError("no order")


UNORDERED = [(Unordered("x"), Unordered("y")), (Unordered("y"), Unordered("z"))]

GRAPH_FORMATS = [
    pytest.param(lambda: (TRIANGLE_TAIL, TRIANGLE_TAIL), id="tuples of strings"),
    pytest.param(lambda: ([list(e) for e in TRIANGLE_TAIL], TRIANGLE_TAIL), id="lists"),
    pytest.param(lambda: ([set(e) for e in TRIANGLE_TAIL], TRIANGLE_TAIL), id="sets"),
    pytest.param(lambda: (((u, v, 1.5) for u, v in TRIANGLE_TAIL), TRIANGLE_TAIL), id="generator of weighted edges"),
    pytest.param(lambda: ([(-5, 2**64), (2**64, "s"), ("s", -5), ((), -5)],) * 2, id="ints out of range, mixed types"),
    pytest.param(lambda: ([(1, 1), (2, 3)],) * 2, id="self-loop"),
    pytest.param(lambda: (UNORDERED, UNORDERED), id="labels whose comparison raises"),
    pytest.param(networkx_lesmis, id="networkx string nodes"),
    pytest.param(networkx_grid, id="networkx tuple nodes"),
    pytest.param(numpy_ints, id="numpy N x 2"),
    pytest.param(numpy_floats, id="numpy N x 3 floats"),
    pytest.param(numpy_huge_floats, id="numpy float vertices of 2**63 and more"),
    pytest.param(pandas_frame, id="pandas frame"),
]


@pytest.mark.parametrize("max_q", [None, 3])
@pytest.mark.parametrize("make", GRAPH_FORMATS)
def test_graph_formats(make, max_q):
    given, label_edges = make()
    result = fa.graph_components(given, max_q)
    assert [Counter(frozenset(c) for c in level) for level in result.levels] == native_graph(label_edges, max_q)
    # The caller's own label objects come back, of their own types.
    expected = {x for e in label_edges for x in e[:2]}
    assert labels_in(result.levels) == expected
    assert {type(x) for x in labels_in(result.levels)} == {type(x) for x in expected}
    assert result.q_vector == tuple(len(level) for level in result.levels)


WEIGHTED = [("a", "b", 0.5), ("b", "c", 1.0), ("a", "c", 2.0), ("c", "d", 0.5), ("a", "d", float("nan"))]


def networkx_weighted():
    nx = pytest.importorskip("networkx")
    graph = nx.Graph()
    graph.add_edges_from((u, v, {"count": w}) for u, v, w in WEIGHTED)
    return graph, {"weight": "count"}, WEIGHTED


def numpy_weighted():
    np = pytest.importorskip("numpy")
    ids = {"a": 0, "b": 1, "c": 2, "d": 3}
    ints = [(ids[u], ids[v], w) for u, v, w in WEIGHTED]
    return np.array(ints), {}, ints


def pandas_weighted():
    pd = pytest.importorskip("pandas")
    frame = pd.DataFrame(WEIGHTED, columns=["from", "to", "when"])
    return frame, {"source": "from", "target": "to", "weight": "when"}, WEIGHTED


PERSISTENCE_FORMATS = [
    pytest.param(lambda: (WEIGHTED, {}, WEIGHTED), id="tuples"),
    pytest.param(lambda: ((list(e) for e in WEIGHTED), {}, WEIGHTED), id="generator of lists"),
    pytest.param(lambda: ([(u, v, {"w": w, "other": 1}) for u, v, w in WEIGHTED], {"weight": "w"}, WEIGHTED),
                 id="attribute dicts"),
    pytest.param(networkx_weighted, id="networkx attribute"),
    pytest.param(numpy_weighted, id="numpy N x 3"),
    pytest.param(pandas_weighted, id="pandas frame"),
]


@pytest.mark.parametrize("make", PERSISTENCE_FORMATS)
def test_persistence_formats(make):
    given, options, label_edges = make()
    result = fa.persistence(given, None, **options)
    got = Counter((r.q, frozenset(r.vertices), r.birth, r.death) for r in result.records)
    assert got == native_persistence(label_edges, None)
    deaths = [r.death for r in result.records]
    assert deaths == sorted(deaths)


def test_simplex_formats_round_trip():
    simplices = {"e1": {"ann", "bob", "cy"}, "e2": ("bob", "cy", "bob"), "e3": iter(["dee"]), "e4": []}
    result = fa.simplex_components(simplices)
    assert result.names == ["e1", "e2", "e3", "e4"]
    assert result.simplices == [("ann", "bob", "cy"), ("bob", "cy"), ("dee",), ()]
    native = facetry.py_find_hierarchical_q_components([[0, 1, 2], [1, 2], [3], []])
    names = result.names
    assert [Counter(frozenset(names[i] for i in c) for c in level) for level in native] == [
        Counter(frozenset(c.members) for c in level) for level in result.levels
    ]
    assert result.levels[1] == [fa.SimplexComponent(("e1", "e2"), ("ann", "bob", "cy"))]
    generator = fa.simplex_components(frozenset(s) for s in [(1, 2), (2, 3)])
    assert generator.names == [0, 1] and generator.q_vector == (1, 2)


def numpy_array(values):
    np = pytest.importorskip("numpy")
    return np.array(values)


def pandas_frame_of(columns):
    pd = pytest.importorskip("pandas")
    return pd.DataFrame([[1] * len(columns)], columns=columns)


def networkx_unweighted():
    nx = pytest.importorskip("networkx")
    return nx.Graph([(1, 2)])


# (call, exception, message): each names the position and the expected shape.
MALFORMED = [
    pytest.param(lambda: fa.graph_components(5, None), TypeError,
                 "expected edges as a networkx graph, an N x 2 array, an edge frame or an iterable of (u, v) or (u, v, weight), got int 5",
                 id="not iterable"),
    pytest.param(lambda: fa.graph_components("ab", None), TypeError, "got str 'ab'", id="str"),
    pytest.param(lambda: fa.graph_components([(1, 2), (3,)], None), ValueError,
                 "edges[1] is (3,): expected (u, v) or (u, v, weight)", id="short edge"),
    pytest.param(lambda: fa.graph_components([(1, 2), "ab"], None), ValueError,
                 "edges[1] is 'ab': expected (u, v) or (u, v, weight)", id="str edge"),
    pytest.param(lambda: fa.graph_components([(1, 2, 3, 4)], None), ValueError, "edges[0] is (1, 2, 3, 4)", id="long edge"),
    pytest.param(lambda: fa.graph_components([(1, [2])], None), TypeError,
                 "edges[0] has the unhashable vertex [2]; vertex labels must be hashable", id="unhashable"),
    pytest.param(lambda: fa.graph_components([(1, 2)], -1), OverflowError, "negative", id="negative max_q"),
    pytest.param(lambda: fa.persistence([(1, 2, 0.5), (1, 2)], None), ValueError,
                 "edges[1] is (1, 2): expected (u, v, weight) or (u, v, {attribute: weight})", id="no weight"),
    pytest.param(lambda: fa.persistence([(1, 2, "x")], None), TypeError,
                 "edges[0] has the weight 'x', which is not a number", id="str weight"),
    pytest.param(lambda: fa.persistence([(1, 2, {"w": 1})], None), ValueError,
                 "edges[0] has no 'weight' attribute", id="attribute missing"),
    pytest.param(lambda: fa.persistence(networkx_unweighted(), None), ValueError,
                 "edge (1, 2) has no 'weight' attribute; pass weight= to name another", id="networkx unweighted"),
    pytest.param(lambda: fa.graph_components(numpy_array([1, 2, 3]), None), ValueError,
                 "expected edges as an N x 2 array (u, v) or N x 3 (u, v, weight), got an array of shape (3,)",
                 id="numpy 1-d"),
    pytest.param(lambda: fa.persistence(numpy_array([[1, 2]]), None), ValueError,
                 "expected edges as an N x 3 array (u, v, weight), got an array of shape (1, 2)", id="numpy no weights"),
    # float() refuses every complex, as the native module does; the cast would drop the imaginary part.
    pytest.param(lambda: fa.persistence(numpy_array([[0, 1, 1 + 1j]]), None), TypeError,
                 "edges[0] has the weight (1+1j), which is not a number", id="numpy complex weight"),
    pytest.param(lambda: fa.persistence(numpy_array([["a", "b", "1"], ["b", "c", "soon"]]), None), TypeError,
                 "edges[1] has the weight 'soon', which is not a number", id="numpy text weight"),
    pytest.param(lambda: fa.graph_components(numpy_array([[0, 1], [1.5, 2]]), None), ValueError,
                 "edges[1] has the vertex 1.5, which is not a whole number", id="numpy fractional vertex"),
    pytest.param(lambda: fa.graph_components(pandas_frame_of(["u", "v"]), None), ValueError,
                 "the edge frame has no column 'source' (its columns: u, v)", id="pandas columns"),
    pytest.param(lambda: fa.graph_components(pandas_frame_of(["source", "target", "target"]), None), ValueError,
                 "the edge frame has 2 columns named 'target'", id="pandas repeated column"),
    pytest.param(lambda: fa.simplex_components([[1, 2], 3]), TypeError,
                 "simplices[1] is 3: expected an iterable of vertex labels", id="simplex not iterable"),
    pytest.param(lambda: fa.simplex_components(["abc"]), TypeError, "simplices[0] is 'abc'", id="simplex str"),
    pytest.param(lambda: fa.simplex_components({"s": [[1]]}), TypeError,
                 "simplices['s'] has the unhashable vertex [1]", id="simplex unhashable"),
    pytest.param(lambda: fa.simplex_components(7), TypeError, "expected simplices as", id="simplices not iterable"),
    pytest.param(lambda: fa.simplex_components([numpy_array([1, 2]), numpy_array(5)]), TypeError,
                 "simplices[1] is 5: expected an iterable of vertex labels", id="simplex a 0-d array"),
    # NaN equals nothing, so each NaN object would become a vertex of its own.
    pytest.param(lambda: fa.graph_components([(1, 2), (float("nan"), 1)], None), ValueError,
                 "edges[1] has the vertex nan", id="NaN vertex"),
    pytest.param(lambda: fa.graph_components(networkx_isolated_nan(), None), ValueError,
                 "the graph has the vertex nan", id="networkx isolated NaN node"),
    pytest.param(lambda: fa.graph_components(pandas_missing_endpoint(), None), ValueError,
                 "edges[1] has the vertex nan", id="pandas missing endpoint"),
    pytest.param(lambda: fa.simplex_components({"s": [1], "t": [2, float("nan")]}), ValueError,
                 "simplices['t'] has the vertex nan", id="NaN simplex vertex"),
    # Decimal's NaN also refuses to be ordered, which the sort of the labels must survive.
    pytest.param(lambda: fa.simplex_components([[1], [Decimal("NaN"), 2]]), ValueError,
                 "simplices[1] has the vertex Decimal('NaN')", id="Decimal NaN"),
    # A signalling NaN refuses to be hashed and even compared.
    pytest.param(lambda: fa.simplex_components([[1, Decimal("sNaN")]]), ValueError,
                 "simplices[0] has the vertex Decimal('sNaN')", id="Decimal signalling NaN"),
    # Other missing values are single objects: every edge with a missing end would meet at one vertex.
    pytest.param(lambda: fa.graph_components([(1, 2), (None, 3), (None, 4)], None), ValueError,
                 "edges[1] has the vertex None, which cannot name a vertex (a missing value?)", id="None vertex"),
    pytest.param(lambda: fa.simplex_components({"s": [1], "t": [2, None]}), ValueError,
                 "simplices['t'] has the vertex None", id="None simplex vertex"),
    pytest.param(lambda: fa.graph_components([(1, 2), (pandas().NA, 3), (pandas().NA, 4)], None), ValueError,
                 "edges[1] has the vertex <NA>", id="pandas NA"),
    pytest.param(lambda: fa.graph_components(frame_with_missing("Int64", [1, None, None]), None), ValueError,
                 "edges[1] has the vertex <NA>", id="pandas Int64 column"),
    pytest.param(lambda: fa.graph_components(frame_with_missing("string", ["a", None, None]), None), ValueError,
                 "edges[1] has the vertex <NA>", id="pandas string column"),
    pytest.param(lambda: fa.graph_components(frame_with_missing("datetime64[ns]", ["2024-01-01", None, None]), None),
                 ValueError, "edges[1] has the vertex NaT", id="pandas NaT"),
    pytest.param(lambda: fa.simplex_components([[1, 2], [3, pandas().NA]]), ValueError,
                 "simplices[1] has the vertex <NA>", id="pandas NA simplex vertex"),
    pytest.param(lambda: fa.graph_components([(1, 2), (1, numpy().datetime64("NaT", "ns"))], None), ValueError,
                 "edges[1] has the vertex", id="numpy NaT"),
    pytest.param(lambda: fa.graph_components(numpy().ma.array([[1, 2], [3, 4]], mask=[[0, 0], [1, 0]]), None),
                 ValueError, "edges[1] has a masked vertex (a missing value)", id="numpy masked vertex"),
    pytest.param(lambda: fa.persistence(numpy().ma.array([[1, 2, 0.5], [2, 3, 1]], mask=[[0, 0, 0], [0, 0, 1]]), None),
                 ValueError, "edges[1] has a masked weight (a missing value)", id="numpy masked weight"),
    pytest.param(lambda: fa.simplex_components([list(numpy().ma.array([1, 2], mask=[0, 1]))]), ValueError,
                 "simplices[0] has the vertex masked", id="numpy masked constant"),
    pytest.param(lambda: fa.simplex_components(numpy().ma.array([[1, 2], [3, 4]], mask=[[0, 0], [0, 1]])), ValueError,
                 "simplices[1] has the vertex None", id="numpy masked simplex rows"),
]


def pandas():
    return pytest.importorskip("pandas")


def numpy():
    return pytest.importorskip("numpy")


def frame_with_missing(dtype, sources):
    pd = pandas()
    return pd.DataFrame({"source": pd.array(sources, dtype=dtype), "target": [2, 3, 4]})


def networkx_isolated_nan():
    graph = networkx_unweighted()
    graph.add_node(float("nan"))
    return graph


def pandas_missing_endpoint():
    pd = pytest.importorskip("pandas")
    return pd.DataFrame({"source": [1, None], "target": [2, 3]})


@pytest.mark.parametrize("call, exception, message", MALFORMED)
def test_malformed_inputs(call, exception, message):
    with pytest.raises(exception) as raised:
        call()
    assert message in str(raised.value)


@pytest.mark.slow
@pytest.mark.skipif(os.environ.get("FACETRY_EMULATED") == "1",
                    reason="a child interpreter would be the host's, not the emulated one")
def test_plain_inputs_import_no_optional_package():
    # The checks for pandas' missing values, and for decimals, must not import them (numpy is the
    # layer's own requirement).
    code = """if True:
        import sys
        import facetry_analysis as fa
        for call in (lambda: fa.graph_components([(1, 2), (None, 3)], None),
                     lambda: fa.simplex_components([[object(), 1.5], [None]])):
            try:
                call()
            except ValueError:
                pass
        fa.persistence([("a", "b", 2**60), ("b", "c", 0.5), ("a", "c", "7")], None)
        print(sorted({"pandas", "decimal", "fractions"} & set(sys.modules)))
    """
    done = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    assert done.stdout == "[]\n"


# Nanoseconds since 1970: doubles tie integers up to 256 apart here.
T = 1_700_000_000_000_000_000
NS_EDGES = [("a", "b", T + 2), ("b", "c", T + 1), ("a", "c", T + 3), ("c", "d", T + 1), ("a", "d", float("nan"))]


def exact_reference(label_edges):
    """The lives by the brute-force reference, each weight replaced by its rank among the distinct
    exact weights and the births and deaths mapped back."""
    distinct = sorted({w for _, _, w in label_edges if not (isinstance(w, float) and math.isnan(w))})
    rank = {w: float(i) for i, w in enumerate(distinct)}
    ranked = [(u, v, rank.get(w, math.nan)) for u, v, w in label_edges]
    _, records = reference.persistence_groups(ranked, None)
    return Counter((q, frozenset(vs), distinct[int(b)], distinct[int(d)]) for (q, vs), b, d in records)


def numpy_ns():
    np = numpy()
    ids = {"a": 0, "b": 1, "c": 2, "d": 3}
    rows = [(ids[u], ids[v], w) for u, v, w in NS_EDGES[:-1]]
    return np.array(rows, dtype=np.int64), {}, rows


def pandas_ns():
    frame = pandas().DataFrame(NS_EDGES[:-1], columns=["source", "target", "weight"])
    return frame, {}, NS_EDGES[:-1]


def networkx_ns():
    nx = pytest.importorskip("networkx")
    return nx.Graph([(u, v, {"t": w}) for u, v, w in NS_EDGES]), {"weight": "t"}, NS_EDGES


EXACT_WEIGHTS = [
    pytest.param(lambda: (NS_EDGES, {}, NS_EDGES), id="ns ints"),
    pytest.param(lambda: (NS_EDGES[::-1], {}, NS_EDGES[::-1]), id="ns ints, lines reversed"),
    pytest.param(numpy_ns, id="numpy int64"),
    pytest.param(pandas_ns, id="pandas int64"),
    pytest.param(networkx_ns, id="networkx attribute"),
    pytest.param(lambda: ([(u, v, str(w)) for u, v, w in NS_EDGES], {}, NS_EDGES), id="numeric strings"),
    # 1/3 as a double is below one third; Decimal("0.1") is below the double 0.1.
    pytest.param(lambda: ([("a", "b", Fraction(1, 3)), ("b", "c", 1 / 3), ("a", "c", Decimal("0.1")), ("c", "d", 0.1)],
                          {}, None), id="fractions, decimals and floats"),
    # Equal values of four types are one weight: their edges keep their input order.
    pytest.param(lambda: ([("a", "b", 5), ("b", "c", 5.0), ("a", "c", Fraction(5)), ("c", "d", Decimal(5)),
                           ("a", "d", 4)], {}, None), id="equal values of other types"),
    pytest.param(lambda: ([("a", "b", 10**400 + 1), ("b", "c", 10**400), ("a", "c", 2.5)], {}, None),
                 id="ints beyond the doubles"),
]


@pytest.mark.parametrize("make", EXACT_WEIGHTS)
def test_persistence_orders_the_exact_weights(make):
    given, options, label_edges = make()
    label_edges = given if label_edges is None else label_edges
    result = fa.persistence(given, None, **options)
    got = Counter((r.q, frozenset(r.vertices), r.birth, r.death) for r in result.records)
    assert got == exact_reference(label_edges)
    # Births and deaths are the caller's values, of the caller's types (an int stays an int).
    kinds = {type(w) for _, _, w in label_edges}
    assert {type(x) for r in result.records for x in (r.birth, r.death)} <= kinds
    assert [r["birth"] for r in json.loads(json.dumps(result.to_dict()))["records"]] == [
        r.birth if isinstance(r.birth, int) else float(r.birth) for r in result.records
    ]
