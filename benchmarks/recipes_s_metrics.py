"""S recipes: the s-line graph and the s-metrics of a hypergraph, facetry_analysis against HyperNetX.

The input is a hypergraph as a mapping edge name -> nodes, or a list of node lists (edges named by
position); `question` is (metric, s). Each recipe returns the same plain shape: for "line_graph" the
node count and the sorted pairs of node names, for "diameter" an int or "not s-connected", for the
others a dict {name: value}, names as str (HyperNetX gives numpy scalars). HyperNetX's own time
includes building its Hypergraph, as facetry's includes reading the input.
"""

import warnings


def _plain(result):
    if isinstance(result, dict):
        return {str(k): v for k, v in result.items()}
    return result


def _graph(graph):
    return graph.number_of_nodes(), sorted(tuple(sorted((str(u), str(v)))) for u, v in graph.edges)


def facetry_s(hypergraph, question):
    import facetry_analysis as fa
    metric, s = question
    if metric == "line_graph":
        return _graph(fa.s_line_graph(hypergraph, s))
    if metric == "diameter":
        try:
            return fa.s_diameter(hypergraph, s)
        except ValueError:  # no hypernetx in this process: its error is ValueError here
            return "not s-connected"
    if metric == "eccentricity":
        try:
            return _plain(fa.s_eccentricity(hypergraph, s))
        except Exception as error:  # networkx's NetworkXError
            if "not connected" not in str(error):
                raise
            return "not s-connected"
    call = {"betweenness": fa.s_betweenness_centrality, "closeness": fa.s_closeness_centrality,
            "harmonic": fa.s_harmonic_centrality}[metric]
    return _plain(call(hypergraph, s))


def hnx_s(hypergraph, question):
    import hypernetx as hnx
    from hypernetx.algorithms import s_centrality_measures as sc
    from hypernetx.exception import HyperNetXError
    import networkx as nx
    metric, s = question
    warnings.simplefilter("ignore")
    H = hnx.Hypergraph(hypergraph)
    if metric == "line_graph":
        return _graph(H.get_linegraph(s=s))
    if metric == "diameter":
        try:
            return H.edge_diameter(s=s)
        except HyperNetXError:
            return "not s-connected"
    if metric == "eccentricity":
        try:
            return _plain(sc.s_eccentricity(H, s=s))
        except nx.NetworkXError:
            return "not s-connected"
    call = {"betweenness": sc.s_betweenness_centrality, "closeness": sc.s_closeness_centrality,
            "harmonic": sc.s_harmonic_centrality}[metric]
    return _plain(call(H, s=s))
