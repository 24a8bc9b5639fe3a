"""facetry's analysis layer: q-analysis of networkx graphs, arrays, frames and files, with plots.

The native module `facetry` computes the q-connected components; this package converts the
caller's data (any hashable labels) into its input, maps every result back to those labels, and adds
the classic read-outs of q-analysis: the Q-vector, the components with their members, each simplex's
eccentricity, the persistence barcodes, the file readers of the ``facetry`` command and the plots of
`facetry_analysis.plot` (matplotlib, ``pip install "facetry[plot]"``).
"""

from __future__ import annotations

from .analysis import graph_components, persistence, simplex_components
from .labels import Labelling
from .readers import read_edges, read_simplices
from .results import (
    Eccentricity,
    GraphComponents,
    Life,
    Persistence,
    SimplexComponent,
    SimplexComponents,
)

__all__ = [
    "simplex_components",
    "graph_components",
    "persistence",
    "read_edges",
    "read_simplices",
    "SimplexComponents",
    "SimplexComponent",
    "Eccentricity",
    "GraphComponents",
    "Persistence",
    "Life",
    "Labelling",
]
