from collections import Counter

import pytest
from hypothesis import given, strategies as st

import facetry
from reference import read_data, simplex_components

BIG = 2**32 - 1


def levels_of(result):
    """The result as a list of lists of frozensets, after checking its Python types."""
    assert type(result) is list
    levels = []
    for level in result:
        assert type(level) is list
        for component in level:
            assert type(component) is set
            assert all(type(i) is int for i in component)
        levels.append([frozenset(c) for c in level])
    return levels


def assert_same_hierarchy(got, expected):
    # Level 0 lists its components by smallest index; the other levels have no defined order.
    assert len(got) == len(expected)
    if got:
        assert got[0] == expected[0]
    for q in range(1, len(got)):
        assert Counter(got[q]) == Counter(expected[q]), f"level {q}"


EXAMPLES = [
    pytest.param([], [], id="no simplices"),
    pytest.param([[]], [[]], id="one empty simplex"),
    pytest.param([[], []], [[]], id="only empty simplices"),
    pytest.param([[7, 8, 9]], [[{0}], [{0}], [{0}]], id="one triangle"),
    pytest.param([[1, 1, 2]], [[{0}], [{0}]], id="repeated vertex counts once"),
    pytest.param(
        [[1, 2, 3], [2, 3, 4], [3, 4, 5]],
        [[{0, 1, 2}], [{0, 1, 2}], [{0}, {1}, {2}]],
        id="chain of shared edges",
    ),
    pytest.param(
        [[1, 2, 3], [3, 4, 5]], [[{0, 1}], [{0}, {1}], [{0}, {1}]], id="shared vertex only"
    ),
    pytest.param([(1, 2), range(2, 4)], [[{0, 1}], [{0}, {1}]], id="tuple and range"),
    pytest.param(
        [[1, 2], [], [2, 3]], [[{0, 2}], [{0}, {2}]], id="empty simplex keeps its position"
    ),
    pytest.param([[4, 5, 6], [6, 5, 4]], [[{0, 1}]] * 3, id="equal simplices"),
    pytest.param([[1], [1]], [[{0, 1}]], id="equal points"),
    pytest.param([[1], [2]], [[{0}, {1}]], id="distinct points"),
    pytest.param(
        [[9], [5, 6], [9, 10], [5], [0]],
        [[{0, 2}, {1, 3}, {4}], [{1}, {2}]],
        id="level 0 ordered by smallest index",
    ),
    pytest.param(
        [[1, 2, 3, 4], [3, 4, 5, 6], [1, 2, 3, 9]],
        [[{0, 1, 2}], [{0, 1, 2}], [{0, 2}, {1}], [{0}, {1}, {2}]],
        id="split one level above the weakest link",
    ),
    pytest.param(
        [[0, BIG], [BIG, 2**31], [2**31]],
        [[{0, 1, 2}], [{0}, {1}]],
        id="sparse vertex numbers",
    ),
]


@pytest.mark.parametrize("simplices, expected", EXAMPLES)
def test_worked_examples(simplices, expected):
    got = levels_of(facetry.py_find_hierarchical_q_components(simplices))
    assert_same_hierarchy(got, [[frozenset(c) for c in level] for level in expected])


@pytest.mark.parametrize("simplices, expected", EXAMPLES)
def test_reference_on_worked_examples(simplices, expected):
    assert_same_hierarchy(
        simplex_components(simplices), [[frozenset(c) for c in level] for level in expected]
    )


# A small vertex pool makes shared faces common; the large numbers check that only equality counts.
vertices = st.one_of(st.integers(0, 5), st.sampled_from([2**31 - 1, 2**31, BIG]))
simplex = st.lists(vertices, max_size=6)
small_lists = st.lists(st.one_of(simplex, simplex.map(tuple)), max_size=9)


def vary(bases, variations):
    simplices = []
    for which, dropped, added in variations:
        base = bases[which % len(bases)]
        simplices.append([v for k, v in enumerate(base) if k not in dropped] + added)
    return simplices


# Larger simplices as variations of a few base sets, so that they share many vertices.
base_sets = st.lists(st.integers(0, 30), min_size=1, max_size=12, unique=True)
variation = st.tuples(
    st.integers(0, 3),  # which base
    st.lists(st.integers(0, 11), max_size=3),  # positions dropped from it
    st.lists(st.integers(0, 30), max_size=2),  # vertices added, perhaps already there
)
clustered_lists = st.builds(
    vary, st.lists(base_sets, min_size=1, max_size=4), st.lists(variation, max_size=16)
)


simplex_lists = st.one_of(small_lists, clustered_lists)


@given(simplex_lists)
def test_matches_reference(simplices):
    got = levels_of(facetry.py_find_hierarchical_q_components(simplices))
    assert_same_hierarchy(got, simplex_components(simplices))


def test_huckleberry_finn_encounters():
    header, rows = read_data("sgb-huck.simplices")
    # Each line is "t v1 ... vk": the chapter comes first and is no vertex.
    assert any(line.startswith("# format:") and "first column is the time" in line for line in header)
    simplices = [row[1:] for row in rows]
    got = levels_of(facetry.py_find_hierarchical_q_components(simplices))
    assert_same_hierarchy(got, simplex_components(simplices))
