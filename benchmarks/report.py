"""Turns a results JSON into a markdown table (<stem>.md) and one log-log plot per function
(<stem>-F1.png, ...).

    python report.py benchmarks/results/2026-01-01.json
"""

import json
import sys
from collections import defaultdict
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import report_layer  # noqa: E402
import report_scaling  # noqa: E402
from cases import FUNCTION_TITLES, PERCOLATION, TOOL_TITLES, TOOLS, UNBOUNDED_GRAPH_TOOLS  # noqa: E402

SHORT = {"facetry": "facetry", "hnx": "HyperNetX", "scipy_incidence": "scipy BᵀB", "networkx": "networkx",
         "gudhi": "GUDHI+scipy", "igraph_cliques": "igraph cliques (enum. only)",
         "igraph_maximal": "igraph maximal_cliques() (enum. only)", "networkx_kcc": "networkx k_clique_communities",
         "gudhi_per_edge": "GUDHI per edge", "networkx_per_edge": "networkx per edge",
         "scipy_mst_level0": "scipy MST (level 0 only)", "facetry_baseline": "facetry before",
         "facetry_graph_final": "graph function, final graph", "facetry_edges": "facetry on the edge list",
         "clique_percolation": "clique_percolation (every k)", "networkx_kcc_k": "networkx k_clique_communities",
         "shared_faces": "shared (k − 1)-subsets", "core": "core alone (C++ driver)",
         "hnx_s": "HyperNetX"}
LARGE_RESULT = 1_000_000  # objects
INPUT_NOTES = {
    PERCOLATION: "Here every tool but *facetry on the edge list* gets the same networkx Graph of the edges, "
                 "built before the clock: what a caller of `k_clique_communities` holds. facetry is "
                 "`facetry_analysis.k_clique_communities(G, k)`, drained into a list as networkx's is; "
                 "communities are compared as sets of vertex sets, with their count.",
}


def seconds(s, digits=1):
    if s >= 100:
        return f"{s:.0f} s"
    if s >= 1:
        return f"{s:.{digits}f} s"
    if s >= 0.01:
        return f"{s:.3f} s"
    return f"{s * 1000:.2f} ms"


def megabytes(mb, digits=1):
    return f"{mb / 1024:.{digits}f} GB" if mb >= 1024 else f"{mb:.0f} MB"


def table(header, rows):
    """A markdown table's lines: the header, its rule and one line per row of cells."""
    return ["| " + " | ".join(header) + " |", "|" + "---|" * len(header)] + ["| " + " | ".join(row) + " |" for row in rows]


def _size(case):
    size = case["size"]
    if case["function"] in ("F1", "S"):
        text = f"{size['simplices']:,} simplices, {size['vertices']:,} vertices, ≤{size['max_size']}"
    else:
        text = f"{size['edges']:,} edges, {size['vertices']:,} vertices"
    if case["function"] == PERCOLATION:  # the clique size k rides in max_q
        text += f", k={case['max_q']}"
    elif case["function"] not in ("F1", "S"):
        text += ", K=∞" if case["max_q"] is None else f", K={case['max_q']}"
    return text


def failure(run, case, results):
    status = run["status"]
    if status == "timeout":
        return f"timeout (>{case['compute_limit_s']:.0f} s)"
    if status == "memout":
        return f"memout (>{case.get('memory_limit_gb', results['settings']['memory_limit_gb']):.0f} GB)"
    if status == "skipped":
        return "skipped (" + run.get("reason", "").split(" ")[0] + " on smaller)"
    return status


def _ratio(r):
    if r >= 100:
        return f"{r:,.0f}"
    return f"{r:.3g}" if r >= 0.001 else f"{r:.1e}"


def _cell(run, reference, case, results):
    if run is None:
        return "–"
    if run["status"] != "ok":
        return failure(run, case, results)
    text = seconds(run["compute_s"])
    if reference is not None and reference["status"] == "ok" and reference is not run:
        text += f" (×{_ratio(run['compute_s'] / max(reference['compute_s'], 1e-9))})"
    elif reference is not None and reference["status"] == "timeout" and reference is not run:
        text += f" (×<{_ratio(run['compute_s'] / case['compute_limit_s'])})"
    return text + f", {megabytes(run['peak_rss_mb'])}"


def _peer_when_facetry_ok(run, facetry, case):
    """Ratio text for a peer that did not finish although facetry did."""
    if run and run["status"] == "timeout" and facetry and facetry["status"] == "ok":
        return f" (×>{_ratio(case['compute_limit_s'] / max(facetry['compute_s'], 1e-9))})"
    return ""


def _large_result(run):
    """A finished run whose result has over a million objects: the collection after it is shown."""
    return bool(run) and run.get("status") == "ok" and run.get("result_objects", 0) > LARGE_RESULT


def _check(case):
    verdicts = case.get("checks", {})
    if any(v.startswith("mismatch") for v in verdicts.values()):
        return "**MISMATCH**"
    agreeing = [t for t, v in verdicts.items() if v.startswith("ok")]
    return f"{len(agreeing)} peer(s) agree" if agreeing else "no peer finished"


def _extra(case):
    facetry = case["runs"].get("facetry", {})
    # facetry's summary, else that of a peer whose result is complete (not a level-0 or clique listing)
    summary = facetry.get("summary") or next(
        (r["summary"] for r in case["runs"].values() if r.get("status") == "ok"
         and {"levels", "records"} & set(r.get("fingerprint", {}))), None)
    parts = []
    if summary and "components_per_level" in summary:
        per_level = summary["components_per_level"]
        parts.append(f"{len(per_level)} levels, {sum(per_level):,} components")
    if summary and "records" in summary:
        parts.append(f"{summary['records']:,} records")
    if summary and "communities" in summary:
        parts.append(f"{summary['communities']:,} communities, the largest of {summary['largest']:,} vertices")
    cliques = case["runs"].get("igraph_cliques", {})
    if cliques.get("status") == "ok":
        parts.append(f"{sum(cliques['summary']['cliques_by_size'].values()):,} cliques")
    return "; ".join(parts)


def _own_memory_limits(results):
    """The cases whose address-space limit is their own, as ' (case: N GB, ...)'."""
    default = results["settings"]["memory_limit_gb"]
    own = [f"{c['id']}: {c['memory_limit_gb']:.0f} GB" for c in results["cases"]
           if c.get("memory_limit_gb", default) != default]
    return f" ({', '.join(own)})" if own else ""


def markdown(results):
    lines = [f"# facetry benchmarks, {results['date']}{' (quick)' if results['quick'] else ''}", ""]
    machine = results["machine"]
    lines += [f"Machine: {machine['cpu']}, {machine['cores']} cores, {machine['memory']}; {machine['os']}; "
              f"Python {machine['python']}; facetry at commit {machine['facetry_commit']}"
              + (f" plus uncommitted {', '.join(machine['facetry_uncommitted'])}"
                 if machine.get("facetry_uncommitted") else "") + ". "
              f"Whole run: {results.get('elapsed_s', 0) / 60:.1f} min.", ""]
    versions = {}
    for case in results["cases"]:
        for run in case["runs"].values():
            versions.update(run.get("versions", {}))
    if versions:
        lines += ["Versions: " + ", ".join(f"{k} {v}" for k, v in sorted(versions.items())) + ".", ""]
    settings = results["settings"]
    repeat = settings.get("repeat", 1)
    measured = (f"the fastest of {repeat} runs, each in a fresh process and each round of a case starting "
                "with another tool" if repeat > 1 else "measured in a fresh process per (case, tool)")
    lines += ["Each cell: time of the call alone (input already in memory as Python lists, imports done), "
              f"{measured}, cases one at a time; (×r) = peer time / "
              "facetry time; then the peak RSS of that process when the call returned. "
              f"Limits per call: {', '.join(f'{k} {v:.0f} s' for k, v in settings['compute_limit_s'].items())}; "
              f"address space {settings['memory_limit_gb']:.0f} GB{_own_memory_limits(results)}. "
              "A tool that ran out of time or memory on a "
              "case is skipped on the larger cases of the same series. *floor* = building facetry's result "
              "shape in Python from already computed tuples and the result's own ints, with the collector paused "
              "as facetry pauses it (facetry / floor in brackets). *gc.collect() after*, for results of over "
              f"{LARGE_RESULT:,} objects: one full collection timed right after facetry's call in the same "
              "process, the result and the input alive; facetry builds with the collector paused, so this is "
              "what the caller's next full collection costs, outside the call's time. Every finished "
              "peer's result is compared with facetry's.", ""]
    if results.get("skipped_missing_data"):
        lines += ["Skipped, data file missing: " + ", ".join(
            f"{k} ({v})" for k, v in results["skipped_missing_data"].items()) + ".", ""]
    by_function = defaultdict(list)
    for case in results["cases"]:
        by_function["L" if case.get("layer") else case["function"]].append(case)
    for function in ("F1", "F2", "F3", PERCOLATION, "S"):
        cases = by_function.get(function)
        if not cases:
            continue
        # The peers of the unbounded graph cases only run there, but get their column too.
        candidates = TOOLS[function] + (UNBOUNDED_GRAPH_TOOLS if function == "F2" else []) + ["facetry_baseline"]
        tools = [t for t in candidates if any(t in c["runs"] for c in cases)]
        titles = dict(TOOL_TITLES)
        if results.get("baseline_commit"):
            titles["facetry_baseline"] = f"facetry built at commit {results['baseline_commit']}"
        lines += [f"## {FUNCTION_TITLES[function]}", ""]
        lines += ["Peers: " + "; ".join(f"**{SHORT[t]}**: {titles[t]}" for t in tools[1:]) + ".", ""]
        if function in INPUT_NOTES:
            lines += [INPUT_NOTES[function], ""]
        collected = any(_large_result(c["runs"].get("facetry")) for c in cases)
        floored = function != PERCOLATION  # the floor is that of the native module's result shapes
        header = ["case", "input"] + [SHORT[t] for t in tools] + (["floor"] if floored else []) + \
            (["gc.collect() after"] if collected else []) + ["result", "check"]
        rows = []
        for case in cases:
            facetry = case["runs"].get("facetry")
            cells = [case["label"], _size(case)]
            for tool in tools:
                run = case["runs"].get(tool)
                cell = _cell(run, facetry if tool != "facetry" else None, case, results)
                if tool != "facetry":
                    cell += _peer_when_facetry_ok(run, facetry, case)
                cells.append(cell)
            if facetry and facetry.get("status") == "ok" and "floor_s" in facetry:
                floor = facetry["floor_s"]
                cells.append(f"{seconds(floor)} (×{_ratio(facetry['compute_s'] / max(floor, 1e-9))})")
            elif floored:
                cells.append("–")
            if collected:
                cells.append(seconds(facetry["collect_s"]) if _large_result(facetry) else "–")
            cells += [_extra(case), _check(case)]
            rows.append(cells)
        lines += table(header, rows) + [""]
    lines += report_scaling.markdown(results["cases"])
    if by_function.get("L"):
        lines += report_layer.markdown(by_function["L"], results)
    if results.get("mismatches"):
        lines += ["## MISMATCHES", ""] + [f"- {m}" for m in results["mismatches"]] + [""]
    return "\n".join(lines)


def _x(case):
    return case["size"]["simplices"] if case["function"] in ("F1", "S") else case["size"]["edges"]


def plot(results, stem):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    markers = "osD^v<>p*"
    written = []
    by_function = defaultdict(list)
    for case in results["cases"]:
        if not case.get("layer"):  # the layer's tools are compared in its tables
            by_function[case["function"]].append(case)
    for function, cases in sorted(by_function.items()):
        fig, ax = plt.subplots(figsize=(9, 6))
        for i, tool in enumerate(TOOLS[function]):
            color = f"C{i}"
            series = defaultdict(list)
            for case in cases:
                run = case["runs"].get(tool)
                if run and run["status"] == "ok":
                    series[case["series"]].append((_x(case), max(run["compute_s"], 1e-5), True))
                elif run and run["status"] in ("timeout", "memout"):
                    series[case["series"]].append((_x(case), case["compute_limit_s"], False))
            labelled = False
            for points in series.values():
                points.sort()
                xs = [p[0] for p in points]
                ys = [p[1] for p in points]
                ax.plot(xs, ys, "-", color=color, alpha=0.35, linewidth=1)
                done = [p for p in points if p[2]]
                failed = [p for p in points if not p[2]]
                if done:
                    ax.plot([p[0] for p in done], [p[1] for p in done], markers[i], color=color,
                            label=None if labelled else SHORT[tool])
                    labelled = True
                if failed:
                    ax.plot([p[0] for p in failed], [p[1] for p in failed], "x", color=color, markersize=9)
        ax.set_xscale("log")
        ax.set_yscale("log")
        ax.set_xlabel("simplices" if function in ("F1", "S") else "edges")
        ax.set_ylabel("time of the call (s)")
        ax.set_title(FUNCTION_TITLES[function] + "\n(x: ran out of time or memory; lines join a series)",
                     fontsize=9)
        ax.grid(True, which="both", alpha=0.3)
        ax.legend(fontsize=8)
        fig.tight_layout()
        path = Path(f"{stem}-{function}.png")
        fig.savefig(path, dpi=110)
        plt.close(fig)
        written.append(path)
    return written


def main():
    path = Path(sys.argv[1])
    results = json.loads(path.read_text())
    stem = path.with_suffix("")
    stem.with_suffix(".md").write_text(markdown(results))
    plot(results, stem)


if __name__ == "__main__":
    main()
