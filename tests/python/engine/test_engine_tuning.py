"""The engine's with_tuning: a forced route gives the same arrays and reports the plan taken."""

import pytest

np = pytest.importorskip("numpy")

from facetry_analysis import _engine  # noqa: E402

EDGES = np.array([(0, 1), (1, 2), (0, 2), (2, 3), (3, 4), (2, 4), (4, 5)], dtype=np.uint32)


@pytest.mark.parametrize("settings", ["", "extreme=low", "extreme=high", "graph.route=all_cliques",
                                      "overlap.route=vertex_pairs,overlap.kernels=1"])
def test_graph_components_agree_under_a_tuning(settings):
    expected = _engine.graph_components(EDGES, None)
    got, plans = _engine.with_tuning(settings, _engine.graph_components, EDGES, None)
    assert len(got) == len(expected)
    for a, b in zip(got, expected):
        np.testing.assert_array_equal(a, b)
    assert plans.startswith("graph: ")


def test_plans_and_errors():
    _, plans = _engine.with_tuning("graph.route=all_cliques", _engine.graph_components, EDGES, 3)
    assert plans == "graph: all_cliques\n"
    with pytest.raises(ValueError, match="tuning: no setting graph.walk"):
        _engine.with_tuning("graph.walk=1", _engine.graph_components, EDGES, None)
