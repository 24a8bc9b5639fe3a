"""The engine's results expand to exactly what facetry's functions give, in the engine's canonical order."""

import itertools

import pytest
from hypothesis import given, strategies as st

np = pytest.importorskip("numpy")

import facetry  # noqa: E402
from facetry_analysis import _engine  # noqa: E402

from engine_results import as_csr, multisets, rows  # noqa: E402

INTEGER_DTYPES = [np.int8, np.uint8, np.int16, np.uint16, np.int32, np.uint32, np.int64, np.uint64]


def fitting_dtypes(values):
    """The integer dtypes that hold every value."""
    largest = max(values, default=0)
    return [d for d in INTEGER_DTYPES if np.iinfo(d).max >= largest]


@st.composite
def laid_out(draw, values, shape=None):
    """`values` as an array of an integer dtype that holds them, sometimes strided, in Fortran order or in
    the byte order other than the machine's."""
    array = np.array(values, dtype=draw(st.sampled_from(fitting_dtypes(np.ravel(values).tolist()))))
    if shape is not None:
        array = array.reshape(shape)
    layout = draw(st.sampled_from(["contiguous", "strided", "fortran", "byte-swapped"]))
    if layout == "strided":
        spread = np.zeros((2 * array.shape[0],) + array.shape[1:], dtype=array.dtype)
        spread[::2] = array
        array = spread[::2]
    elif layout == "fortran":
        array = np.asfortranarray(array)
    elif layout == "byte-swapped":
        array = array.astype(array.dtype.newbyteorder("S"))
    return array


# Labels drawn from a few small vertices overlap often; spread over the 32-bit range they also take
# the engine's path for labels too large to index a table.
LABELINGS = st.sampled_from([lambda v: v, lambda v: 7 * v + 3, lambda v: 2**32 - 1 - 65_537 * v])

SIMPLICES = st.lists(st.lists(st.integers(0, 9), max_size=6), max_size=14)
EDGES = st.lists(st.tuples(st.integers(0, 9), st.integers(0, 9)), max_size=30)
MAX_Q = st.one_of(st.none(), st.integers(0, 5))


def engine_simplices(offsets, vertices):
    levels, member_offsets, members, vertex_offsets, united = _engine.simplex_components(offsets, vertices)
    assert np.array_equal(member_offsets.shape, vertex_offsets.shape)
    return rows(levels, member_offsets, members), rows(levels, vertex_offsets, united, ordered=False)


def check_simplices(simplices, offsets, vertices):
    components, unions = engine_simplices(offsets, vertices)
    expected = facetry.py_find_hierarchical_q_components(simplices)
    assert multisets(components) == multisets(expected)
    for level_components, level_unions in zip(components, unions):
        for members, united in zip(level_components, level_unions):
            assert united == sorted(set().union(*(simplices[i] for i in members)))


@given(SIMPLICES, LABELINGS, st.data())
def test_simplex_components_are_facetrys(simplices, label, data):
    simplices = [[label(v) for v in s] for s in simplices]
    offsets, vertices = as_csr(simplices)
    check_simplices(simplices, data.draw(laid_out(offsets.tolist())), data.draw(laid_out(vertices.tolist())))


@given(EDGES, MAX_Q, LABELINGS, st.data())
def test_graph_components_are_facetrys(edges, max_q, label, data):
    edges = [(label(u), label(v)) for u, v in edges]
    array = data.draw(laid_out(edges, shape=(len(edges), 2)))
    levels = rows(*_engine.graph_components(array, max_q))
    assert multisets(levels) == multisets(facetry.py_find_hierarchical_q_components_within_graph(edges, max_q))


def circulant(n, steps):
    return [(a, b) for a, b in itertools.combinations(range(n), 2) if min(b - a, n - b + a) in steps]


def triangles(edges):
    present = set(edges)
    vertices = sorted({v for e in edges for v in e})
    return [list(t) for t in itertools.combinations(vertices, 3) if set(itertools.combinations(t, 2)) <= present]


TWINS = circulant(21, {1, 2, 5, 8})


@pytest.mark.parametrize("seed", range(3))
def test_larger_random_inputs_match(seed):
    """Thousands of simplices and edges, past what the brute-force oracles can check."""
    pick = np.random.default_rng(seed)
    simplices = [pick.choice(300, size=pick.integers(0, 9), replace=False).tolist() for _ in range(3000)]
    offsets, vertices = as_csr(simplices, dtype=np.uint32)
    check_simplices(simplices, offsets, vertices)
    edges = pick.integers(0, 400, size=(4000, 2))
    for max_q in (None, 2, 3):
        expected = facetry.py_find_hierarchical_q_components_within_graph([tuple(e) for e in edges.tolist()], max_q)
        assert multisets(rows(*_engine.graph_components(edges, max_q))) == multisets(expected)


@pytest.mark.parametrize(
    "edges, max_q, levels",
    [
        pytest.param([], None, [], id="no edges"),
        pytest.param([(7, 7)], None, [[[7]]], id="self-loop"),
        pytest.param([(2, 1), (3, 2), (1, 3), (3, 4)], None, [[[1, 2, 3, 4]], [[1, 2, 3], [3, 4]], [[1, 2, 3]]],
                     id="triangle with tail"),
        pytest.param([(2, 1), (3, 2), (1, 3), (3, 4)], 0, [[[1], [2], [3], [4]]], id="max_q 0 counts as 1"),
        # Two 1-components on the same 21 vertices (triangles of steps {1, 2} and of {5, 8}): the
        # duplicates stand together; at the top level each triangle is a component.
        pytest.param(TWINS, 3, [[list(range(21))], [list(range(21))] * 2, triangles(TWINS)],
                     id="equal vertex sets adjacent"),
    ],
)
def test_graph_examples(edges, max_q, levels):
    assert rows(*_engine.graph_components(np.array(edges, dtype=np.int64).reshape(-1, 2), max_q)) == levels


@pytest.mark.parametrize(
    "simplices, components, unions",
    [
        pytest.param([], [], [], id="no simplices"),
        pytest.param([[], []], [[]], [[]], id="empty simplices only"),
        pytest.param([[7, 8, 9]], [[[0]]] * 3, [[[7, 8, 9]]] * 3, id="one simplex"),
        pytest.param([[1, 1, 2]], [[[0]]] * 2, [[[1, 2]]] * 2, id="repeated vertex"),
        pytest.param([[3, 4, 5], [], [1, 2, 3], [2, 3, 4]], [[[0, 2, 3]], [[0, 2, 3]], [[0], [2], [3]]],
                     [[[1, 2, 3, 4, 5]], [[1, 2, 3, 4, 5]], [[3, 4, 5], [1, 2, 3], [2, 3, 4]]],
                     id="components by smallest index"),
    ],
)
def test_simplex_examples(simplices, components, unions):
    assert engine_simplices(*as_csr(simplices)) == (components, unions)


def test_results_are_owned_writable_arrays():
    first = _engine.simplex_components(*as_csr([[1, 2], [2, 3]]))
    second = _engine.simplex_components(*as_csr([[1, 2], [2, 3]]))
    for a, b in zip(first, second):
        assert a.flags.owndata or a.base is not None
        assert not np.shares_memory(a, b)
        a[...] = 0  # the caller's to change
    assert [x.tolist() for x in second] == [[0, 1, 3], [0, 2, 3, 4], [0, 1, 0, 1], [0, 3, 5, 7], [1, 2, 3, 1, 2, 2, 3]]
