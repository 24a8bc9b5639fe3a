"""The ``facetry`` command: q-analysis of simplex lists, graphs and weighted graphs from files.

    facetry simplices FILE [--timed]
    facetry graph FILE [--max-q K]
    facetry persistence FILE [--max-q K] [--infinite-survivors]

Each prints a summary, or the whole result with ``--json`` or ``--csv``, and draws it with
``--plot FILE`` (PNG, SVG or PDF by the suffix). Unreadable input ends with one line on standard
error and exit status 1.
"""

from __future__ import annotations

import argparse
import csv
import json
import math
import os
import sys
from typing import Any, Optional, Sequence

from . import analysis, readers
from .results import GraphComponents, Persistence, SimplexComponents

MAX_UNSIGNED = 2**32 - 1
PLOT_SUFFIXES = (".png", ".svg", ".pdf")


def _max_q(text: str) -> int:
    try:
        value = int(text)
    except ValueError:
        raise argparse.ArgumentTypeError(f"expected a whole number, got {text!r}") from None
    if not 0 <= value <= MAX_UNSIGNED:
        raise argparse.ArgumentTypeError(f"expected a number from 0 to {MAX_UNSIGNED}, got {value}")
    return value


def _how_many(text: str) -> int:
    if not text.isdigit():
        raise argparse.ArgumentTypeError(f"expected a whole number of 0 or more, got {text!r}")
    return int(text)


def _plot_path(text: str) -> str:
    if not text.lower().endswith(PLOT_SUFFIXES):
        raise argparse.ArgumentTypeError(f"expected a file name ending in {', '.join(PLOT_SUFFIXES)}, got {text!r}")
    return text


def _parser() -> argparse.ArgumentParser:
    parser = argparse.ArgumentParser(
        prog="facetry",
        description="q-analysis (q-connectivity) of simplicial complexes, clique complexes and their persistence.",
    )
    parser.add_argument("--version", action="version", version=f"%(prog)s {sys.modules[__package__].__version__}")
    commands = parser.add_subparsers(dest="command", required=True, metavar="COMMAND")
    kinds = {
        "simplices": "components of a simplex list: one simplex per line, its vertex labels",
        "graph": "components of a graph's clique complex: one edge 'u v' per line",
        "persistence": "lives of the components as the edges 'u v weight' are added by ascending weight",
    }
    for name, help_text in kinds.items():
        sub = commands.add_parser(name, help=help_text, description=help_text)
        sub.add_argument("file", metavar="FILE", help="the input ('-' for standard input); '#' starts a comment")
        if name == "simplices":
            sub.add_argument("--timed", action="store_true",
                             help="the first field of each line is a time stamp, not a vertex")
        else:
            sub.add_argument("--max-q", type=_max_q, default=None, metavar="K",
                             help="largest clique size taken into account, so levels stop at K - 1 "
                                  "(default: no bound)")
        if name == "persistence":
            sub.add_argument("--infinite-survivors", action="store_true",
                             help="components present after the last edge die at inf, not at the last weight")
        output = sub.add_mutually_exclusive_group()
        output.add_argument("--json", action="store_true", help="print the whole result as JSON")
        output.add_argument("--csv", action="store_true", help="print the result as one CSV table")
        sub.add_argument("--plot", type=_plot_path, metavar="FILE",
                         help="also draw the result into FILE (.png, .svg or .pdf)")
        sub.add_argument("--top", type=_how_many, default=3, metavar="N",
                         help="how many levels, components and lives the summary lists (default 3)")
    return parser


def _run(args: argparse.Namespace) -> Any:
    if args.command == "simplices":
        simplices = readers.read_simplices(args.file, timed=args.timed)
        return simplices, analysis.simplex_components(simplices)
    if args.command == "graph":
        edges = readers.read_edges(args.file)
        return edges, analysis.graph_components(edges, args.max_q)
    edges = readers.read_edges(args.file, weighted=True)
    return edges, analysis.persistence(edges, args.max_q, infinite_survivors=args.infinite_survivors)


def _count(n: int, noun: str) -> str:
    if n == 1:
        return f"{n} {noun}"
    return f"{n} {noun[:-2]}ices" if noun.endswith("ex") else f"{n} {noun}s"


def _labels(labels: Sequence, limit: int = 12) -> str:
    shown = " ".join(map(str, labels[:limit]))
    return shown + (f" ... (+{len(labels) - limit} more)" if len(labels) > limit else "")


def _q_vector_lines(q_vector: tuple) -> list:
    if not q_vector:
        return ["Q-vector: empty (no simplex)"]
    width = max(len(str(x)) for x in (*q_vector, len(q_vector) - 1))
    return [
        "Q-vector (number of q-components at each level q):",
        "  q " + " ".join(f"{q:>{width}}" for q in range(len(q_vector))),
        "  Q " + " ".join(f"{n:>{width}}" for n in q_vector),
    ]


def _top_levels(levels: list, top: int, describe: Any) -> list:
    """The largest components of the `top` highest levels, one line each by `describe`."""
    lines = ["Largest components at the top levels:"] if levels else []
    for q in range(len(levels) - 1, max(len(levels) - 1 - top, -1), -1):
        lines.append(f"  q = {q}: {_count(len(levels[q]), 'component')}")
        lines.extend("    " + describe(component) for component in levels[q][:top])
    return lines


def _summary_simplices(data: list, result: SimplexComponents, top: int) -> list:
    vertices = {v for s in result.simplices for v in s}
    lines = [f"{_count(len(data), 'simplex')} on {_count(len(vertices), 'vertex')}"]
    lines += _q_vector_lines(result.q_vector)
    lines += _top_levels(result.levels, top, lambda c: f"{_count(len(c.members), 'simplex')} on "
                                                       f"{_count(len(c.vertices), 'vertex')}: {_labels(c.vertices)}")
    eccentricities = result.eccentricities
    eccentric = sorted((i for i, e in enumerate(eccentricities) if e.bottom_q >= 0),
                       key=lambda i: -eccentricities[i].value)[:top]
    if eccentric:
        lines.append("Most eccentric simplices ((top q - bottom q) / (bottom q + 1)):")
        for i in eccentric:
            e = eccentricities[i]
            lines.append(f"  simplex {result.names[i]} (top q {e.top_q}, bottom q {e.bottom_q}): "
                         f"{e.value:.3g}; vertices {_labels(result.simplices[i])}")
    isolated = sum(1 for e in eccentricities if e.top_q >= 0 and e.bottom_q < 0)
    if isolated:
        lines.append(f"{_count(isolated, 'simplex')} share no vertex with any other (eccentricity inf)")
    return lines


def _summary_graph(data: list, result: GraphComponents, top: int) -> list:
    vertices = {v for e in data for v in e[:2]}
    bound = "no bound" if result.max_q is None else f"max_q {result.max_q}"
    lines = [f"{_count(len(data), 'edge')} on {_count(len(vertices), 'vertex')}; cliques of the graph, {bound}"]
    lines += _q_vector_lines(result.q_vector)
    lines += _top_levels(result.levels, top, lambda c: f"{_count(len(c), 'vertex')}: {_labels(c)}")
    return lines


def _summary_persistence(data: list, result: Persistence, top: int) -> list:
    finite = sum(1 for e in data if math.isfinite(e[2]))
    bound = "no bound" if result.max_q is None else f"max_q {result.max_q}"
    lives = len(result.records)
    lines = [f"{_count(len(data), 'weighted edge')} ({finite} with a finite weight); {bound}",
             f"{lives} component {'life' if lives == 1 else 'lives'}"]
    if result.records:
        lines.append("  per level: " + ", ".join(f"q={q}: {n}" for q, n in result.lives_per_level().items()))
        lines.append("Longest lives:")
        for life in result.longest(top):
            lines.append(f"  q = {life.q}, from {life.birth:g} to {life.death:g}, "
                         f"{_count(len(life.vertices), 'vertex')}: {_labels(life.vertices)}")
    return lines


def _write_csv(result: Any, out: Any) -> None:
    writer = csv.writer(out, lineterminator="\n")
    if isinstance(result, Persistence):
        writer.writerow(["q", "birth", "death", "size", "vertices"])
        for life in result.records:
            writer.writerow([life.q, repr(life.birth), repr(life.death), len(life.vertices),
                             " ".join(map(str, life.vertices))])
        return
    member = "simplex" if isinstance(result, SimplexComponents) else "vertex"
    writer.writerow(["q", "component", member])
    for q, level in enumerate(result.levels):
        for number, component in enumerate(level):
            members = component.members if isinstance(result, SimplexComponents) else component
            for m in members:
                writer.writerow([q, number, m])


def _save_plot(result: Any, path: str) -> None:
    try:
        import matplotlib
    except ImportError:
        raise ImportError('--plot needs matplotlib: pip install "facetry[plot]"') from None
    matplotlib.use("Agg")  # files only: no display needed
    from . import plot

    figure = plot.plot_summary(result)
    figure.savefig(path, dpi=150)


def _fail(message: str) -> int:
    print(f"facetry: error: {message}", file=sys.stderr)
    return 1


def main(argv: Optional[Sequence[str]] = None) -> int:
    """Run the ``facetry`` command with `argv` (default: the process's arguments); returns the exit
    status."""
    args = _parser().parse_args(argv)
    try:
        return _command(args)
    except KeyboardInterrupt:
        print("facetry: interrupted", file=sys.stderr)
        return 130
    except BrokenPipeError:
        # The reader went away (`facetry ... | head`): stop quietly, as other text tools do.
        _drop_unwritten_output()
        return 0


def _drop_unwritten_output() -> None:
    # What is still buffered would fail again when the interpreter flushes standard output at exit.
    try:
        os.dup2(os.open(os.devnull, os.O_WRONLY), sys.stdout.fileno())
    except (OSError, ValueError, AttributeError):  # a stream without a descriptor: nothing to flush to
        pass


def _command(args: argparse.Namespace) -> int:
    try:
        data, result = _run(args)
    except readers.FileFormatError as error:
        return _fail(str(error))
    except UnicodeDecodeError as error:
        return _fail(f"{args.file}: not UTF-8 text (byte {error.start} cannot be decoded)")
    except OSError as error:
        return _fail(f"{args.file}: {error.strerror or error}")
    if args.plot:
        try:
            _save_plot(result, args.plot)
        except (ImportError, OSError) as error:
            return _fail(str(error))
    out = sys.stdout
    if out is None:  # started with standard output closed: print() would drop the output silently
        return _fail("cannot write the output: standard output is closed")
    try:
        _write_output(args, data, result, out)
    except BrokenPipeError:
        raise
    except OSError as error:  # a full disk, a closed descriptor: a failure, not a traceback
        _drop_unwritten_output()
        return _fail(f"cannot write the output: {error.strerror or error}")
    return 0


def _write_output(args: argparse.Namespace, data: list, result: Any, out: Any) -> None:
    if args.json:
        json.dump(result.to_dict(), out, allow_nan=False)
        out.write("\n")
    elif args.csv:
        _write_csv(result, out)
    else:
        summary = {"simplices": _summary_simplices, "graph": _summary_graph, "persistence": _summary_persistence}
        print("\n".join(summary[args.command](data, result, args.top)), file=out)
        if args.plot:
            print(f"plot written to {args.plot}", file=out)
    out.flush()


if __name__ == "__main__":
    sys.exit(main())
