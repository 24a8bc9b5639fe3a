"""Malformed arrays are ValueError, values outside the 32-bit vertex range OverflowError, before any work."""

import pytest

np = pytest.importorskip("numpy")

from facetry_analysis import _engine  # noqa: E402
from hostile import Index  # noqa: E402

simplices = _engine.simplex_components
graph = _engine.graph_components
persistence = _engine.persistence
OUT_OF_RANGE = "is not a vertex: vertices are 0 to 4294967295"
MAX_Q = "max_q must be None or an integer from 0 to 4294967295"


@pytest.mark.parametrize(
    "call, error, message",
    [
        # offsets that do not run from 0 up to len(vertices)
        (lambda: simplices([], []), ValueError, "offsets must hold n + 1 entries"),
        (lambda: simplices([1, 2], [5, 6]), ValueError, "offsets must start with 0, got 1"),
        (lambda: simplices([0, 2, 1, 2], [5, 6]), ValueError, "offsets[2] is 1 after 2"),
        (lambda: simplices([0, 3], [5, 6]), ValueError, "offsets[1] is 3"),
        (lambda: simplices([0, 1], [5, 6]), ValueError, "offsets must end with len(vertices) = 2, got 1"),
        (lambda: simplices([0, -1, 2], [5, 6]), ValueError, "offsets[1] is -1"),
        (lambda: simplices(np.array([0, 2**63], dtype=np.uint64), [5, 6]), ValueError, "offsets[1] is 9223372036854775808"),
        # shapes and dtypes
        (lambda: simplices([[0, 2]], [5, 6]), ValueError, "offsets must have shape (n + 1,), got (1, 2)"),
        (lambda: simplices(np.int64(0), [5, 6]), ValueError, "offsets must have shape (n + 1,), got ()"),
        (lambda: simplices([0, 2], [[5, 6]]), ValueError, "vertices must have shape (k,), got (1, 2)"),
        (lambda: simplices([0, 2], [5.0, 6.0]), ValueError, "vertices must hold integers, got float64"),
        (lambda: simplices([0.0, 2.0], [5, 6]), ValueError, "offsets must hold integers, got float64"),
        (lambda: simplices([0, 2], [True, False]), ValueError, "vertices must hold integers, got bool"),
        (lambda: simplices([0, 2], ["a", "b"]), ValueError, "vertices must hold integers, got str32"),
        (lambda: simplices([0, 2], [5, 2**64]), ValueError, "vertices must hold integers, got object"),
        (lambda: graph([1, 2], None), ValueError, "edges must have shape (m, 2), got (2,)"),
        (lambda: graph([[1, 2, 3]], None), ValueError, "edges must have shape (m, 2), got (1, 3)"),
        (lambda: graph(np.zeros((2, 2, 1), dtype=np.int64), None), ValueError, "got (2, 2, 1)"),
        (lambda: graph([[1, 2], [3]], None), ValueError, None),  # numpy's own: a ragged list
        (lambda: graph(np.array([[1.0, 2.0]]), None), ValueError, "edges must hold integers, got float64"),
        # vertices outside 0..4294967295
        (lambda: simplices([0, 2], [5, -1]), OverflowError, "vertices[1] = -1 " + OUT_OF_RANGE),
        (lambda: simplices([0, 1], [2**32]), OverflowError, "vertices[0] = 4294967296 " + OUT_OF_RANGE),
        (lambda: simplices([0, 1], np.array([2**64 - 1], dtype=np.uint64)), OverflowError, "18446744073709551615"),
        (lambda: graph([[1, 2], [3, -4]], None), OverflowError, "edges[1, 1] = -4 " + OUT_OF_RANGE),
        (lambda: graph(np.array([[2**32, 1]]), None), OverflowError, "edges[0, 0] = 4294967296 " + OUT_OF_RANGE),
        # max_q
        (lambda: graph([[1, 2]], -1), OverflowError, MAX_Q + ", got -1"),
        (lambda: graph([[1, 2]], 2**32), OverflowError, MAX_Q + ", got 4294967296"),
        (lambda: graph([[1, 2]], Index(-2)), OverflowError, MAX_Q),
        (lambda: graph([[1, 2]], 2**100), OverflowError, MAX_Q),
        (lambda: graph([[1, 2]], 1.5), TypeError, None),
        (lambda: graph([[1, 2]], "2"), TypeError, None),
        # weights beside the edges
        (lambda: persistence([[1, 2]], [0.5, 1.0], None), ValueError, "weights must have shape (m,) for m = 1 edges, got (2,)"),
        (lambda: persistence([[1, 2]], [[0.5]], None), ValueError, "got (1, 1)"),
        (lambda: persistence([[1, 2]], 0.5, None), ValueError, "got ()"),
        (lambda: persistence([[1, 2]], [True], None), ValueError, "weights must hold real numbers (integers, float32 or float64), got bool"),
        (lambda: persistence([[1, 2]], [1j], None), ValueError, "got complex128"),
        (lambda: persistence([[1, 2]], np.array([1], dtype=np.float16), None), ValueError, "got float16"),
        (lambda: persistence([[1, 2]], ["1"], None), ValueError, "weights must hold real numbers, got str32"),
        (lambda: persistence([[1, 2]], [2**64], None), ValueError, "weights must hold real numbers, got object"),
        (lambda: persistence([[1, 2, 3]], [0.5], None), ValueError, "edges must have shape (m, 2), got (1, 3)"),
        (lambda: persistence([[1.0, 2.0]], [0.5], None), ValueError, "edges must hold integers, got float64"),
        (lambda: persistence([[1, 2**32]], [0.5], None), OverflowError, "edges[0, 1] = 4294967296 " + OUT_OF_RANGE),
        (lambda: persistence([[1, 2]], [0.5], -1), OverflowError, MAX_Q + ", got -1"),
        (lambda: persistence([[1, 2]], [0.5], "2"), TypeError, None),
        # the history's read-outs
        (lambda: persistence([[1, 2]], [0.5], None).vertices(2), IndexError, "life 2 is out of range for 2 lives"),
        (lambda: persistence([[1, 2]], [0.5], None).vertices(-1), IndexError, "life -1 is out of range"),
        (lambda: persistence([[1, 2]], [0.5], None).vertices(2**70), TypeError, None),
        (lambda: persistence([[1, 2]], [0.5], None).vertices_of([0, 2]), IndexError, "lives[1] = 2 is out of range for 2 lives"),
        (lambda: persistence([[1, 2]], [0.5], None).vertices_of([-1]), IndexError, "lives[0] = -1"),
        (lambda: persistence([[1, 2]], [0.5], None).vertices_of([[0]]), ValueError, "lives must have shape (n,), got (1, 1)"),
        (lambda: persistence([[1, 2]], [0.5], None).vertices_of([0.0]), ValueError, "lives must hold integers, got float64"),
        (lambda: persistence([[1, 2]], [0.5], None).alive_at("1", 0), TypeError, None),
        # not arrays at all
        (lambda: simplices(None, [1]), TypeError, None),
        (lambda: graph(None, None), TypeError, None),
        (lambda: simplices([0, 1]), TypeError, None),
        (lambda: persistence(None, [], None), TypeError, None),
        (lambda: persistence([], None, None), TypeError, None),
    ],
)
def test_malformed_arguments(call, error, message):
    with pytest.raises(error) as raised:
        call()
    if message is not None:
        assert message in str(raised.value)


@pytest.mark.parametrize(
    "call",
    [
        lambda: simplices([0], []),  # numpy.asarray([]) is float64: an empty array needs no integer dtype
        lambda: simplices(np.array([0]), np.array([], dtype=np.float32)),
        lambda: graph(np.empty((0, 2)), None),
        lambda: graph([[1, 2]], np.uint32(4)),
        lambda: graph([[1, 2]], Index(4294967295)),
        lambda: graph([[1, 2]], True),
        lambda: simplices(np.array([0, 1], dtype=np.uint8), np.array([255], dtype=np.uint8)),
        lambda: simplices((0, 2), range(2)),
        lambda: simplices([0, 1], np.array([4294967295], dtype=np.int64)),
        lambda: persistence(np.empty((0, 2)), [], None),
        lambda: persistence([[1, 2]], np.array([2**63 - 1]), 0),
        lambda: persistence([[1, 2]], [0.5], None).vertices_of([]),
        lambda: persistence([[1, 2]], [0.5], None).alive_at(1, 2**40),  # a level beyond q's range: none
    ],
)
def test_accepted_edge_values(call):
    call()


def test_inputs_are_left_as_they_were():
    offsets = np.array([0, 3, 3, 5])
    vertices = np.array([3, 1, 3, 2, 2])
    offsets.flags.writeable = vertices.flags.writeable = False  # read-only arrays are accepted
    simplices(offsets, vertices)
    assert offsets.tolist() == [0, 3, 3, 5] and vertices.tolist() == [3, 1, 3, 2, 2]
    edges = np.array([[2, 1], [1, 3]])
    graph(edges, None)
    assert edges.tolist() == [[2, 1], [1, 3]]
    weights = np.array([2.0, 1.0])
    persistence(edges, weights, None)
    assert edges.tolist() == [[2, 1], [1, 3]] and weights.tolist() == [2.0, 1.0]
