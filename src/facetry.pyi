"""q-connectivity (q-analysis) of simplicial complexes, clique complexes and their persistence."""

from typing import Optional, Sequence, SupportsFloat, SupportsIndex, Union

__all__ = [
    "py_find_hierarchical_q_components",
    "py_calculate_persistent_q_components",
    "py_find_hierarchical_q_components_within_graph",
]

def py_find_hierarchical_q_components(
    py_simplices: Sequence[Sequence[SupportsIndex]],
) -> list[list[set[int]]]:
    """The q-connected components of the simplices, level by level.

    Item q of the result lists the components of level q, each as the set of the positions in
    `py_simplices` of its simplices. Vertices are integers from 0 to 2**32 - 1.
    """

def py_calculate_persistent_q_components(
    edges: Sequence[tuple[SupportsIndex, SupportsIndex, Union[SupportsFloat, SupportsIndex]]],
    max_q: Optional[SupportsIndex],
) -> list[tuple[tuple[int, list[int]], float, float]]:
    """Birth and death weights of the graph q-components as the weighted edges are added.

    Each item is ((q, ascending vertices), birth, death). `max_q` bounds the number of vertices of
    the cliques taken into account (None: no bound).
    """

def py_find_hierarchical_q_components_within_graph(
    edges: Sequence[tuple[SupportsIndex, SupportsIndex]],
    max_q: Optional[SupportsIndex],
) -> list[list[set[int]]]:
    """The q-connected components of the graph's cliques, level by level.

    Item q of the result lists the components of level q, each as the set of the vertices it covers.
    `max_q` bounds the number of vertices of the cliques taken into account (None: no bound).
    """
