"""Order-insensitive fingerprints of results, so that results of separate processes can be compared.

A fingerprint is a dict of named digests; two results agree when every digest both of them carry is
equal. Components are hashed as sorted tuples (hash() of a tuple of ints or floats does not depend on
PYTHONHASHSEED); a level or a record list is a multiset of such hashes. Where the order is part of
facetry's contract (level 0 of the simplex function, ascending vertices of a record) the digest keeps it.
"""

import hashlib
from array import array


def _bytes_digest(values, ordered):
    values = list(values) if ordered else sorted(values)
    return hashlib.blake2b(array("q", values).tobytes(), digest_size=12).hexdigest()


def _combine(parts):
    return hashlib.blake2b("|".join(parts).encode(), digest_size=12).hexdigest()


def _component_hashes(level):
    return [hash(tuple(sorted(c))) for c in level]


def q_vector(counts):
    """The number of components per level: all that a summary of the result shows."""
    return ",".join(map(str, counts))


def lives_per_q(counts):
    """{q: number of lives}, the persistence result's summary."""
    return ",".join(f"{q}:{n}" for q, n in sorted(counts.items()))


def simplex_levels(levels):
    """levels[q] = list of sets of simplex indices; level 0 in its given order."""
    parts = [_bytes_digest(_component_hashes(level), ordered=(q == 0)) for q, level in enumerate(levels)]
    counts = [len(level) for level in levels]
    return {"levels": _combine(parts), "q_vector": q_vector(counts)}, {"components_per_level": counts}


def graph_levels(levels):
    """levels[q] = list of vertex sets, any order within a level."""
    parts = [_bytes_digest(_component_hashes(level), ordered=False) for level in levels]
    fingerprint = {"levels": _combine(parts), "m": str(len(levels)), "q_vector": q_vector(map(len, levels))}
    if levels:
        fingerprint["top"] = parts[-1]
        fingerprint["vertices"] = _bytes_digest(set().union(*levels[0]), ordered=False)
    return fingerprint, {"components_per_level": [len(level) for level in levels]}


def top_cliques(vertices, cliques_by_size):
    """The fingerprint a bare clique listing supports: the largest clique size m, the m-cliques (which
    are exactly the components of the top level) and the vertex set."""
    if not cliques_by_size:
        return {"m": "0"}, {"cliques_by_size": {}}
    m = max(cliques_by_size)
    fingerprint = {
        "m": str(m),
        "top": _bytes_digest(_component_hashes(cliques_by_size[m]), ordered=False),
        "vertices": _bytes_digest(vertices, ordered=False),
    }
    return fingerprint, {"cliques_by_size": {k: len(v) for k, v in sorted(cliques_by_size.items())}}


def _record_hash(record):
    (q, vertices), birth, death = record
    return hash((q, tuple(vertices), birth, death))


def lives(items):
    """A multiset of lives by (q, size, birth, death): what a compact history tells without
    expanding any vertex set."""
    return _bytes_digest((hash(item) for item in items), ordered=False)


def persistence_lives(items):
    """The fingerprint of a persistence result given as (q, size, birth, death) per life."""
    items = list(items)
    per_q = {}
    for q, *_ in items:
        per_q[q] = per_q.get(q, 0) + 1
    summary = {"records": len(items), "records_per_q": {str(k): v for k, v in sorted(per_q.items())}}
    return {"lives_per_q": lives_per_q(per_q), "lives": lives(items)}, summary


def persistence_records(records, level0_only=False):
    """records = [((q, [vertices ascending]), birth, death)]; a level-0-only recipe gives just "q0"."""
    q0 = [_record_hash(r) for r in records if r[0][0] == 0]
    fingerprint = {"q0": _bytes_digest(q0, ordered=False)}
    per_q = {}
    for (q, _), _, _ in records:
        per_q[q] = per_q.get(q, 0) + 1
    summary = {"records": len(records), "records_per_q": {str(k): v for k, v in sorted(per_q.items())}}
    if not level0_only:
        fingerprint["records"] = _bytes_digest(map(_record_hash, records), ordered=False)
        fingerprint["lives_per_q"] = lives_per_q(per_q)
        fingerprint["lives"] = lives((q, len(vertices), birth, death) for (q, vertices), birth, death in records)
    return fingerprint, summary


def persistence_order_problems(records):
    """facetry's own ordering promises for records: deaths never decrease, vertices strictly ascend."""
    problems = []
    for i in range(1, len(records)):
        if records[i][2] < records[i - 1][2]:
            problems.append(f"death decreases at record {i}")
            break
    for i, ((_, vertices), _, _) in enumerate(records):
        if any(vertices[j] >= vertices[j + 1] for j in range(len(vertices) - 1)):
            problems.append(f"vertices of record {i} not strictly ascending")
            break
    return problems


def communities(found, every_k=None):
    """k-clique communities (frozensets, any order) compared as a set of vertex sets, with their
    count; `every_k` ({k: communities}, all k at once) adds the count per k to the summary."""
    found = list(found)
    fingerprint = {"communities": _bytes_digest(set(_component_hashes(found)), ordered=False),
                   "count": str(len(found))}
    summary = {"communities": len(found), "largest": max(map(len, found), default=0)}
    if every_k is not None:
        summary["per_k"] = {str(k): len(v) for k, v in sorted(every_k.items())}
    return fingerprint, summary


def s_metric(result):
    """An s-metric's result (recipes_s_metrics): the pairs of a line graph, a diameter, or each
    name's value to 10 significant digits (the sums of the centralities differ in their last bits
    with the order of addition)."""
    if isinstance(result, dict):
        values = sorted((name, float(f"{value:.10g}")) for name, value in result.items())
        summary = {"nodes": len(values), "largest": max((v for _, v in values), default=None)}
    elif isinstance(result, tuple):
        values = result
        summary = {"nodes": result[0], "pairs": len(result[1])}
    else:
        values, summary = result, {"value": result}
    return {"records": _combine([repr(values)])}, summary
