"""The engine's persistence history expands to exactly facetry's records, its arrays keep their promises
(canonical order, merges that rebuild every set), and alive_at finds the components of the graph so far."""

import math
from collections import Counter

import pytest
from hypothesis import given, strategies as st

np = pytest.importorskip("numpy")

import facetry  # noqa: E402
from facetry_analysis import _engine  # noqa: E402

NAN, INF = float("nan"), float("inf")

# Few weights, so that ties are common; -0.0 ties with 0.0 and must come back as given.
WEIGHTS = st.sampled_from([0.0, -0.0, 0.5, 1.0, 1.0, 2.5, -3.0, 7.0, NAN, INF, -INF])
WEIGHTED_EDGES = st.lists(st.tuples(st.integers(0, 7), st.integers(0, 7), WEIGHTS), max_size=24)
MAX_Q = st.one_of(st.none(), st.integers(0, 4))
LABELINGS = st.sampled_from([lambda v: v, lambda v: 7 * v + 3, lambda v: 2**32 - 1 - 65_537 * v])


def run(edges, max_q, dtype=np.int64):
    pairs = np.array([(u, v) for u, v, _ in edges], dtype=dtype).reshape(-1, 2)
    return _engine.persistence(pairs, np.array([w for _, _, w in edges], dtype=np.float64), max_q)


def bits(x):
    return float(x).hex()  # -0.0 and 0.0 apart


def expanded(history):
    """Every life as (q, vertices, birth, death), death the last weight for a survivor, as the records."""
    steps = history.step_weights.tolist()
    ends = [min(d, len(steps) - 1) for d in history.death_step.tolist()]
    return [(q, tuple(history.vertices(i).tolist()), steps[b], steps[d])
            for i, (q, b, d) in enumerate(zip(history.q.tolist(), history.birth_step.tolist(), ends))]


def check_layout(history, lives):
    """Dtypes, the canonical order, sizes, survivors, and the merges: each set is its children's and its
    gained vertices, children earlier lives of its level inside it, gained vertices outside them."""
    n = len(history)
    dtypes = {"q": np.int32, "birth_step": np.uint32, "death_step": np.uint32, "size": np.uint32,
              "survives": np.bool_, "step_weights": np.float64, "child_offsets": np.uint32,
              "children": np.uint32, "gained_offsets": np.uint32, "gained": np.uint32}
    for name, dtype in dtypes.items():
        array = getattr(history, name)
        assert array.dtype == dtype and array.ndim == 1 and not array.flags.writeable, name
    for name in ("q", "birth_step", "death_step", "size", "survives"):
        assert len(getattr(history, name)) == n, name
    steps = len(history.step_weights)
    assert np.all(np.diff(history.step_weights) >= 0)
    assert history.survives.tolist() == [d == steps for d in history.death_step.tolist()]
    keys = [(d, b, q, v) for (q, v, _, _), b, d in zip(lives, history.birth_step.tolist(), history.death_step.tolist())]
    assert all(a < b for a, b in zip(keys, keys[1:])), "not in the canonical order"
    child_offsets, children = history.child_offsets.tolist(), history.children.tolist()
    gained_offsets, gained = history.gained_offsets.tolist(), history.gained.tolist()
    assert child_offsets[0] == gained_offsets[0] == 0 and len(child_offsets) == len(gained_offsets) == n + 1
    assert child_offsets[-1] == len(children) and gained_offsets[-1] == len(gained)
    for i, (q, vertices, _, _) in enumerate(lives):
        assert history.size[i] == len(vertices)
        mine = children[child_offsets[i]:child_offsets[i + 1]]
        new = gained[gained_offsets[i]:gained_offsets[i + 1]]
        assert mine == sorted(set(mine)) and new == sorted(set(new))
        held = set()
        for child in mine:
            assert lives[child][0] == q and history.birth_step[child] < history.birth_step[i]
            assert set(lives[child][1]) <= set(vertices)
            held |= set(lives[child][1])
        assert not held & set(new)
        assert sorted(held | set(new)) == list(vertices)


@given(WEIGHTED_EDGES, MAX_Q, LABELINGS)
def test_lives_expand_to_facetrys_records(edges, max_q, label):
    edges = [(label(u), label(v), w) for u, v, w in edges]
    history = run(edges, max_q)
    lives = expanded(history)
    expected = facetry.py_calculate_persistent_q_components(edges, max_q)
    assert Counter((q, v, bits(b), bits(d)) for q, v, b, d in lives) == Counter(
        (q, tuple(v), bits(b), bits(d)) for (q, v), b, d in expected)
    check_layout(history, lives)
    finite = sorted((w for _, _, w in edges if math.isfinite(w)))
    assert history.step_weights.tolist() == finite
    offsets, vertices = history.vertices_of(np.arange(len(history))[::-1])
    flat, ends = vertices.tolist(), offsets.tolist()
    assert offsets.dtype == np.int64 and vertices.dtype == np.uint32
    assert [tuple(flat[a:b]) for a, b in zip(ends, ends[1:])] == [v for _, v, _, _ in reversed(lives)]


def graph_so_far(edges, weight, max_q, q):
    """Level q of facetry's components of the graph of the edges of weight <= weight."""
    kept = [(u, v) for u, v, w in edges if math.isfinite(w) and w <= weight]
    levels = facetry.py_find_hierarchical_q_components_within_graph(kept, max_q)
    return sorted(tuple(sorted(c)) for c in levels[q]) if 0 <= q < len(levels) else []


@given(WEIGHTED_EDGES, MAX_Q)
def test_alive_at_gives_the_components_of_the_graph_so_far(edges, max_q):
    history = run(edges, max_q)
    lives = expanded(history)
    steps = history.step_weights.tolist()
    probes = sorted(set(steps) | {s + 0.25 for s in steps} | {-10.0, INF, -INF, NAN}, key=lambda w: (w != w, w))
    for weight in probes:
        # The brute force from the records: present after the last step of weight <= weight.
        last = sum(1 for s in steps if s <= weight) - 1
        for q in range(-1, 6):
            got = history.alive_at(weight, q)
            assert got.dtype == np.int64
            got = got.tolist()
            assert got == [i for i in range(len(history))
                           if lives[i][0] == q and history.birth_step[i] <= last < history.death_step[i]]
            assert sorted(lives[i][1] for i in got) == graph_so_far(edges, weight, max_q, q)


def test_lives_of_a_larger_graph():
    """Thousands of edges with tied weights, past what the hypothesis inputs reach."""
    pick = np.random.default_rng(5)
    pairs = pick.integers(0, 300, size=(3000, 2))
    weights = pick.integers(0, 500, size=3000).astype(np.float64)
    edges = [(u, v, w) for (u, v), w in zip(pairs.tolist(), weights.tolist())]
    for max_q in (None, 3):
        history = _engine.persistence(pairs, weights, max_q)
        lives = expanded(history)
        expected = facetry.py_calculate_persistent_q_components(edges, max_q)
        assert Counter(lives) == Counter((q, tuple(v), b, d) for (q, v), b, d in expected)
        check_layout(history, lives)
        for weight in (0.0, 100.0, 250.5, 499.0):
            assert sorted(lives[i][1] for i in history.alive_at(weight, 1).tolist()) == graph_so_far(edges, weight, max_q, 1)


@pytest.mark.parametrize(
    "edges, max_q, lives",
    [
        pytest.param([], None, [], id="no edges"),
        pytest.param([(1, 2, NAN), (2, 3, INF)], None, [], id="only non-finite weights"),
        pytest.param([(7, 7, 1.5)], None, [(0, (7,), 0, 1)], id="self-loop"),
        # The triangle: {a, b} at level 0 dies when c joins; level 1 keeps its edges until the triangle.
        pytest.param([(10, 11, 0.5), (11, 12, 1.0), (10, 12, 2.0)], None,
                     [(0, (10, 11), 0, 1), (1, (10, 11), 0, 2), (1, (11, 12), 1, 2),
                      (0, (10, 11, 12), 1, 3), (1, (10, 11, 12), 2, 3), (2, (10, 11, 12), 2, 3)], id="triangle"),
        pytest.param([(10, 11, 0.5), (11, 12, 1.0), (10, 12, 2.0)], 2,
                     [(0, (10, 11), 0, 1), (1, (10, 11), 0, 3), (0, (10, 11, 12), 1, 3), (1, (11, 12), 1, 3),
                      (1, (10, 12), 2, 3)], id="triangle with max_q 2"),
    ],
)
def test_examples(edges, max_q, lives):
    history = run(edges, max_q)
    got = [(q, tuple(history.vertices(i).tolist()), b, d) for i, (q, b, d) in
           enumerate(zip(history.q.tolist(), history.birth_step.tolist(), history.death_step.tolist()))]
    assert got == lives


def test_views_keep_the_history_alive_and_merges_name_the_ids_given():
    history = run([(100, 200, 1.0), (200, 300, 2.0), (100, 300, 3.0)], 1)
    gained, q = history.gained, history.q
    expected = history.gained.tolist(), history.q.tolist()
    del history
    assert (gained.tolist(), q.tolist()) == expected
    assert set(expected[0]) == {100, 200, 300}
    with pytest.raises(ValueError):
        q[0] = 5  # read-only: the history is shared


def test_input_layouts_give_the_same_history():
    edges = [(3, 1, 0.5), (1, 2, 0.25), (2, 3, 0.5), (3, 4, 1.0)]
    plain = run(edges, None)
    pairs = np.asfortranarray(np.array([(u, v) for u, v, _ in edges], dtype=np.uint16))
    weights = np.repeat(np.array([w for _, _, w in edges], dtype=">f8"), 2)[::2]  # strided, byte-swapped
    for other, step_weights in ((_engine.persistence(pairs, weights, None), [0.25, 0.5, 0.5, 1.0]),
                                (_engine.persistence(pairs.tolist(), [w for _, _, w in edges], None), [0.25, 0.5, 0.5, 1.0]),
                                (_engine.persistence(pairs, np.array([2, 1, 2, 4], dtype=np.int8), None), [1, 2, 2, 4]),
                                (_engine.persistence(pairs, np.array([0.5, 0.25, 0.5, 1], dtype=np.float32), None),
                                 [0.25, 0.5, 0.5, 1.0])):
        assert other.step_weights.tolist() == step_weights
        for name in ("q", "birth_step", "death_step", "size", "children", "gained"):
            assert getattr(other, name).tolist() == getattr(plain, name).tolist(), name
