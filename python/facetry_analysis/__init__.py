"""facetry's analysis layer: q-analysis of networkx graphs, arrays, frames and files, with plots.

The native module `facetry` and the package's engine (`facetry_analysis._engine`, on numpy arrays)
compute the q-connected components; this package converts the caller's data (any hashable labels)
into their input, maps every result back to those labels, and adds
the classic read-outs of q-analysis: the Q-vector, the components with their members, each simplex's
eccentricity, the persistence barcodes, the file readers of the ``facetry`` command and the plots of
`facetry_analysis.plot` (matplotlib, ``pip install "facetry[plot]"``).
"""

from __future__ import annotations

from importlib import metadata as _metadata

from .analysis import graph_components, persistence, simplex_components
from .hypergraphs import IncidenceMatrix, conjugate
from .labels import Labelling
from .percolation import clique_percolation, community_parents, k_clique_communities
from .readers import read_edges, read_simplices
from .results import (
    CommunityLife,
    Eccentricity,
    GraphComponents,
    Life,
    Persistence,
    SimplexComponent,
    SimplexComponents,
    WeightedCommunities,
)
from .s_metrics import (
    s_betweenness_centrality,
    s_closeness_centrality,
    s_diameter,
    s_distance,
    s_eccentricity,
    s_harmonic_centrality,
    s_line_graph,
)
from .weighted_percolation import weighted_clique_percolation

try:
    __version__ = _metadata.version("facetry")
except _metadata.PackageNotFoundError:  # run from a source tree that was never installed
    __version__ = "unknown"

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
    "IncidenceMatrix",
    "conjugate",
    "k_clique_communities",
    "clique_percolation",
    "community_parents",
    "weighted_clique_percolation",
    "WeightedCommunities",
    "s_line_graph",
    "s_distance",
    "s_diameter",
    "s_eccentricity",
    "s_betweenness_centrality",
    "s_closeness_centrality",
    "s_harmonic_centrality",
    "CommunityLife",
]
