"""q-analysis of a bundled data set: components per level, and their persistence over edge weights.

    python examples/q_analysis.py examples/data/sgb-lesmis.simplices
    python examples/q_analysis.py examples/data/karate.edges --max-q 4

A ``.simplices`` file holds one simplex per line (after ``#`` comment lines); when its ``# format:``
line says that the first column is a time, that column is dropped. A ``.edges`` file holds ``u v`` or
``u v w`` per line; weighted edges are also followed through their persistence.
"""

import argparse
import collections
from pathlib import Path

import facetry


def read_rows(path):
    timed = False
    rows = []
    for line in Path(path).read_text().splitlines():
        if line.startswith("#"):
            timed = timed or (line.startswith("# format:") and "first column is the time" in line)
            continue
        if line.strip():
            rows.append(line.split())
    return rows, timed


def describe_levels(levels, what):
    for q, components in enumerate(levels):
        largest = max((len(c) for c in components), default=0)
        print(f"  q = {q:2d}: {len(components):5d} components, the largest with {largest} {what}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("path")
    parser.add_argument("--max-q", type=int, default=None,
                        help="largest clique size taken into account for graphs (default: no bound)")
    args = parser.parse_args()
    rows, timed = read_rows(args.path)

    if args.path.endswith(".simplices"):
        simplices = [[int(v) for v in (row[1:] if timed else row)] for row in rows]
        print(f"{len(simplices)} simplices; q-connected components (as sets of simplex positions):")
        describe_levels(facetry.py_find_hierarchical_q_components(simplices), "simplices")
        return

    edges = [(int(row[0]), int(row[1])) for row in rows]
    print(f"{len(edges)} edges; q-connected components of the clique complex (as vertex sets):")
    describe_levels(facetry.py_find_hierarchical_q_components_within_graph(edges, args.max_q), "vertices")
    if rows and len(rows[0]) > 2:
        weighted = [(int(row[0]), int(row[1]), float(row[2])) for row in rows]
        records = facetry.py_calculate_persistent_q_components(weighted, args.max_q)
        lives = collections.Counter(q for (q, _), _, _ in records)
        print(f"{len(records)} component lives over the edge weights; per level: "
              + ", ".join(f"q={q}: {n}" for q, n in sorted(lives.items())))
        (q, vertices), birth, death = max(records, key=lambda r: (r[2] - r[1], len(r[0][1])))
        print(f"  longest life: q = {q}, {len(vertices)} vertices, from {birth:g} to {death:g}")


if __name__ == "__main__":
    main()
