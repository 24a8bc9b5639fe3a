"""The ``facetry`` command: q-analysis of simplex lists, graphs and weighted graphs from files.

    facetry simplices FILE [--timed]
    facetry graph FILE [--max-q K]
    facetry persistence FILE [--max-q K] [--descending] [--infinite-survivors] [--dates [UNIT]] [--vertices]
    facetry communities FILE [--k K]

Each prints a summary, or the whole result with ``--json`` or ``--csv`` (persistence compact: each
life's merges, or with ``--vertices`` its vertex list), and all but communities draw it with
``--plot FILE`` (PNG, SVG or PDF by the suffix); ``--sep`` names the separator of the file's fields.
A long run shows its progress on standard error when that is a terminal, unless ``--quiet``. Unreadable input, an output that cannot be written and memory exhaustion end with
one line on standard error and exit status 1.
"""

from __future__ import annotations

import argparse
import csv
import datetime
import json
import math
import os
import sys
from fractions import Fraction
from typing import Any, Optional, Sequence

import numpy as np

from . import analysis, file_arrays, percolation, progress, readers, weights, writers
from .levels import Levels
from .results import GraphComponents, Persistence, SimplexComponents

MAX_UNSIGNED = 2**32 - 1
PLOT_SUFFIXES = (".png", ".svg", ".pdf")
# The units of --dates: the digits of a second each one counts.
DATE_UNITS = {"s": 0, "ms": 3, "us": 6, "ns": 9}
_EPOCH = datetime.datetime(1970, 1, 1)
# What each subcommand's input lines are, for the progress line.
NOUNS = {"simplices": "simplex", "graph": "edge", "persistence": "weighted edge", "communities": "edge"}
# What a long run shows on standard error while it works (nothing unless it is a terminal).
_progress: progress.Silent = progress.Silent()


def _max_q(text: str) -> int:
    try:
        value = int(text)
    except ValueError:
        raise argparse.ArgumentTypeError(f"expected a whole number, got {text!r}") from None
    if not 0 <= value <= MAX_UNSIGNED:
        raise argparse.ArgumentTypeError(f"expected a number from 0 to {MAX_UNSIGNED}, got {value}")
    return value


def _how_many(text: str) -> int:
    # ASCII digits only: str.isdigit() also takes "²", which int() refuses.
    if text.isascii() and text.isdigit():
        try:
            return int(text)
        except ValueError:  # more digits than the interpreter converts
            pass
    raise argparse.ArgumentTypeError(f"expected a whole number of 0 or more, got {text!r}")


def _clique_size(text: str) -> int:
    value = _how_many(text)
    if value < 2:
        raise argparse.ArgumentTypeError(f"expected a clique size of 2 or more, got {value}")
    return value


# The separators that are awkward to type on a command line, by name.
SEPARATOR_NAMES = {"tab": "\t", "space": " "}


def _separator(text: str) -> str:
    try:
        return readers.checked_separator(SEPARATOR_NAMES.get(text, text))
    except ValueError:
        raise argparse.ArgumentTypeError(
            f"expected one character other than '#' and '\"', 'tab' or 'space', got {text!r}") from None


def _plot_path(text: str) -> str:
    if not text.lower().endswith(PLOT_SUFFIXES):
        raise argparse.ArgumentTypeError(f"expected a file name ending in {', '.join(PLOT_SUFFIXES)}, got {text!r}")
    return text


def _parser() -> argparse.ArgumentParser:
    parser = argparse.ArgumentParser(
        prog="facetry",
        description="q-analysis (q-connectivity) of simplicial complexes, clique complexes and their "
                    "persistence; clique percolation.",
    )
    parser.add_argument("--version", action="version", version=f"%(prog)s {sys.modules[__package__].__version__}")
    commands = parser.add_subparsers(dest="command", required=True, metavar="COMMAND")
    kinds = {
        "simplices": "components of a simplex list: one simplex per line, its vertex labels",
        "graph": "components of a graph's clique complex: one edge 'u v' per line",
        "persistence": "lives of the components as the edges 'u v weight' are added by ascending weight "
                       "(or the strongest first)",
        "communities": "k-clique communities (clique percolation) of a graph: one edge 'u v' per line",
    }
    for name, help_text in kinds.items():
        sub = commands.add_parser(name, help=help_text, description=help_text)
        sub.add_argument("file", metavar="FILE", help="the input ('-' for standard input); '#' starts a comment")
        if name == "simplices":
            sub.add_argument("--timed", action="store_true",
                             help="the first field of each line is a time stamp, not a vertex")
        elif name == "communities":
            sub.add_argument("--k", type=_clique_size, default=None, metavar="K",
                             help="the clique size (default: every k from 2 up to the clique number)")
        else:
            sub.add_argument("--max-q", type=_max_q, default=None, metavar="K",
                             help="largest clique size taken into account, so levels stop at K - 1 "
                                  "(default: no bound)")
        if name == "persistence":
            sub.add_argument("--descending", action="store_true",
                             help="add the strongest edges first (counts, strengths), not the weakest")
            sub.add_argument("--infinite-survivors", action="store_true",
                             help="components present after the last edge die at inf (-inf with "
                                  "--descending), not at the last weight")
            sub.add_argument("--dates", nargs="?", const="s", choices=DATE_UNITS, metavar="UNIT",
                             help="the weights are Unix times in UNIT (s, ms, us or ns; default s): "
                                  "the summary, the CSV and the plot give births and deaths as UTC dates")
            sub.add_argument("--vertices", action="store_true",
                             help="with --json or --csv: every life with its whole vertex list, after a size "
                                  "estimate on standard error (the lists can grow with the square of the graph); "
                                  "by default each life gives the lives it absorbed and the vertices it gained")
        output = sub.add_mutually_exclusive_group()
        output.add_argument("--json", action="store_true", help="print the whole result as JSON")
        output.add_argument("--csv", action="store_true", help="print the result as one CSV table")
        if name == "communities":
            sub.set_defaults(plot=None)
        else:
            sub.add_argument("--plot", type=_plot_path, metavar="FILE",
                             help="also draw the result into FILE (.png, .svg or .pdf)")
        sub.add_argument("--sep", type=_separator, default=None, metavar="SEP",
                         help="the separator of the fields: one character, 'tab' or 'space' (runs of "
                              "whitespace); default: commas in a file with a comma, else whitespace")
        sub.add_argument("--quiet", action="store_true",
                         help="no progress and no size estimate on standard error")
        sub.add_argument("--top", type=_how_many, default=3, metavar="N",
                         help="how many levels, components, lives or communities the summary lists (default 3)")
    return parser


def _read(args: argparse.Namespace) -> file_arrays.FileData:
    if args.command == "simplices":
        return file_arrays.read_simplex_arrays(args.file, timed=args.timed, sep=args.sep)
    if args.command == "persistence":
        return file_arrays.read_weighted_edge_arrays(args.file, descending=args.descending, sep=args.sep)
    return file_arrays.read_edge_arrays(args.file, sep=args.sep)


def _analyse(args: argparse.Namespace, data: file_arrays.FileData) -> Any:
    if args.command == "simplices":
        return analysis.simplex_components(data.arrays)
    if args.command == "graph":
        return analysis.graph_components(data.arrays, args.max_q)
    if args.command == "communities":
        ends = iter(data.arrays.labels.take(data.arrays.edges.reshape(-1)))
        edges = list(zip(ends, ends))
        if args.k is None:
            return percolation.clique_percolation(edges)
        return {args.k: list(percolation.k_clique_communities(edges, args.k))}
    return analysis.persistence(data.arrays, args.max_q, infinite_survivors=args.infinite_survivors,
                                descending=args.descending)


def _count(n: int, noun: str) -> str:
    if n == 1:
        return f"{n} {noun}"
    if noun.endswith("ex"):
        return f"{n} {noun[:-2]}ices"
    return f"{n} {noun[:-1]}ies" if noun.endswith("y") else f"{n} {noun}s"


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


def _top_levels(levels: Levels, top: int, describe: Any) -> list:
    """The largest components of the `top` highest levels, one line each by `describe`."""
    lines = ["Largest components at the top levels:"] if levels else []
    for q in range(len(levels) - 1, max(len(levels) - 1 - top, -1), -1):
        lines.append(f"  q = {q}: {_count(levels.counts[q], 'component')}")
        lines.extend("    " + describe(component) for component in levels.head(q, top))  # not the whole level
    return lines


def _summary_simplices(data: file_arrays.FileData, result: SimplexComponents, top: int) -> list:
    lines = [f"{_count(data.rows, 'simplex')} on {_count(data.vertices, 'vertex')}"]
    lines += _q_vector_lines(result.q_vector)
    lines += _top_levels(result.levels, top, lambda c: f"{_count(len(c.members), 'simplex')} on "
                                                       f"{_count(len(c.vertices), 'vertex')}: {_labels(c.vertices)}")
    # From the arrays: a simplex list can hold millions of simplices, and the summary shows a few.
    top_q, bottom_q = result.eccentricity_levels()
    shared = np.flatnonzero(bottom_q >= 0)
    values = (top_q[shared] - bottom_q[shared]) / (bottom_q[shared] + 1)
    eccentric = np.argsort(-values, kind="stable")[:top].tolist()  # ties in input order
    if eccentric:
        lines.append("Most eccentric simplices ((top q - bottom q) / (bottom q + 1)):")
        for k in eccentric:
            i = int(shared[k])
            lines.append(f"  simplex {result.names[i]} (top q {int(top_q[i])}, bottom q {int(bottom_q[i])}): "
                         f"{float(values[k]):.3g}; vertices {_labels(result.vertices_of(i))}")
    isolated = int(np.count_nonzero((top_q >= 0) & (bottom_q < 0)))
    if isolated:
        lines.append(f"{_count(isolated, 'simplex')} share no vertex with any other (eccentricity inf)")
    return lines


def _summary_graph(data: file_arrays.FileData, result: GraphComponents, top: int) -> list:
    bound = "no bound" if result.max_q is None else f"max_q {result.max_q}"
    lines = [f"{_count(data.rows, 'edge')} on {_count(data.vertices, 'vertex')}; cliques of the graph, {bound}"]
    lines += _q_vector_lines(result.q_vector)
    lines += _top_levels(result.levels, top, lambda c: f"{_count(len(c), 'vertex')}: {_labels(c)}")
    return lines


def _date(value: Any, digits: int) -> Optional[str]:
    """The Unix time `value`, counted in units of 10**-digits seconds, as an ISO 8601 UTC date (to
    the nanosecond at most); None outside the years 1 to 9999."""
    # A float as its shortest decimal, the one it is printed as.
    exact = Fraction(repr(value)) if isinstance(value, float) else Fraction(value)
    seconds = exact / 10**digits
    whole = math.floor(seconds)
    try:
        stamp = _EPOCH + datetime.timedelta(seconds=whole)
    except OverflowError:
        return None
    nanoseconds = math.floor((seconds - whole) * 10**9)
    return stamp.isoformat() + f".{nanoseconds:09d}".rstrip("0").rstrip(".") + "Z"


def _weight_text(value: Any, unit: Optional[str]) -> str:
    """A birth or death written exactly (a float by its shortest repr, which reads back as the same
    float), or as a date when a unit of Unix time is given."""
    if unit is not None and weights.is_finite(value):
        date = _date(value, DATE_UNITS[unit])
        if date is not None:
            return date
    return repr(value) if isinstance(value, float) else str(value)


def _summary_persistence(data: file_arrays.FileData, result: Persistence, top: int, unit: Optional[str]) -> list:
    finite = int(np.count_nonzero(np.isfinite(data.arrays.weights)))  # a non-finite weight's rank is NaN
    bound = "no bound" if result.max_q is None else f"max_q {result.max_q}"
    lives = len(result)  # counted from the history: no life is built for it
    order = "; strongest first" if result.descending else ""
    lines = [f"{_count(data.rows, 'weighted edge')} ({finite} with a finite weight); {bound}{order}",
             f"{lives} component {'life' if lives == 1 else 'lives'}"]
    if lives:
        lines.append("  per level: " + ", ".join(f"q={q}: {n}" for q, n in result.lives_per_level().items()))
        lines.append("Longest lives:")
        for life in result.longest(top):
            lines.append(f"  q = {life.q}, from {_weight_text(life.birth, unit)} to {_weight_text(life.death, unit)}, "
                         f"{_count(len(life.vertices), 'vertex')}: {_labels(life.vertices)}")
    return lines


def _sorted_labels(community: frozenset) -> list:
    # The labels of a file are all ints or all strings, so they sort.
    return sorted(community)


def _summary_communities(data: file_arrays.FileData, result: dict, top: int) -> list:
    lines = [f"{_count(data.rows, 'edge')} on {_count(data.vertices, 'vertex')}"]
    if not any(result.values()):
        which = "no edge" if not result else f"no clique of {', '.join(map(str, result))} vertices"
        return lines + [f"no k-clique community: the graph has {which}"]
    sizes = list(result)
    width = max(len(str(x)) for x in (*sizes, *(len(c) for c in result.values())))
    lines += [
        "k-clique communities (unions of k-cliques joined through shared (k - 1)-cliques):",
        "  k " + " ".join(f"{k:>{width}}" for k in sizes),
        "  n " + " ".join(f"{len(result[k]):>{width}}" for k in sizes),
        "Largest communities at the largest k:",
    ]
    for k in sizes[::-1][:top]:
        lines.append(f"  k = {k}: {_count(len(result[k]), 'community')}")
        lines.extend(f"    {_count(len(c), 'vertex')}: {_labels(_sorted_labels(c))}" for c in result[k][:top])
    return lines


def _summary(args: argparse.Namespace, data: file_arrays.FileData, result: Any) -> list:
    if args.command == "simplices":
        return _summary_simplices(data, result, args.top)
    if args.command == "graph":
        return _summary_graph(data, result, args.top)
    if args.command == "communities":
        return _summary_communities(data, result, args.top)
    return _summary_persistence(data, result, args.top, args.dates)


def _communities_dict(result: dict) -> dict:
    return {"kind": "communities",
            "communities": [{"k": k, "communities": [_sorted_labels(c) for c in found]} for k, found in result.items()]}


def _communities_csv(result: dict, out: Any) -> None:
    writer = csv.writer(out, lineterminator="\n")
    writer.writerow(["k", "community", "vertex"])
    for k, found in result.items():
        for number, community in enumerate(found):
            for v in _sorted_labels(community):
                writer.writerow([k, number, v])


def _chunks(args: argparse.Namespace, result: Any) -> Any:
    """The JSON or CSV of `result` as byte chunks; the full persistence records after their size
    on standard error."""
    shown = _progress
    if isinstance(result, Persistence):
        unit = args.dates
        full = args.vertices
        if full and not args.quiet:
            entries, size = writers.full_size_estimate(result)
            _say(f"facetry: the full records hold {entries:,} vertex entries in {len(result):,} lives: about "
                 f"{_bytes(size)} of {'JSON' if args.json else 'CSV'}")
        if args.json:
            return (writers.persistence_full_json if full else writers.persistence_json)(result, shown)
        text = (lambda value: _weight_text(value, unit))
        return (writers.persistence_full_csv if full else writers.persistence_csv)(result, text, shown)
    if args.csv:
        return writers.components_csv(result, shown)
    return (writers.simplices_json if isinstance(result, SimplexComponents) else writers.graph_json)(result, shown)


def _bytes(size: int) -> str:
    if size < 1000:
        return f"{size} bytes"
    power = min(int(math.log10(size)) // 3, 3)
    return f"{size / 1000**power:.3g} {('kB', 'MB', 'GB')[power - 1]}"


def _write_chunks(out: Any, chunks: Any) -> None:
    target = getattr(out, "buffer", None)
    if target is None:  # a text stream alone
        for chunk in chunks:
            out.write(chunk.decode())
        return
    out.flush()
    for chunk in chunks:
        target.write(chunk)
    target.flush()


def _save_plot(result: Any, path: str, unit: Optional[str]) -> None:
    try:
        import matplotlib
    except ImportError:
        raise ImportError('--plot needs matplotlib: pip install "facetry[plot]"') from None
    matplotlib.use("Agg")  # files only: no display needed
    from . import plot

    figure = plot.plot_summary(result, dates=unit)
    # The format named, not guessed from the name: matplotlib takes ".png" for a name without a
    # suffix and would write ".png.png".
    plot.save_figure(figure, path, format=path.rsplit(".", 1)[1].lower())


def _say(line: str) -> None:
    """Write `line` to standard error. When standard error is closed, or its reader has gone, the
    line is lost and the exit status alone tells of the failure."""
    stream = sys.stderr
    if stream is None:  # started with standard error closed: print() would write to standard output
        return
    _progress.clear()
    try:
        print(line, file=stream, flush=True)
    except (OSError, ValueError):  # ValueError: the stream was closed
        _silence(stream)


def _silence(stream: Any) -> None:
    # What is still buffered would fail again when the interpreter flushes the stream at exit.
    try:
        null = os.open(os.devnull, os.O_WRONLY)
        try:
            os.dup2(null, stream.fileno())
        finally:
            os.close(null)
    except (OSError, ValueError, AttributeError):  # a stream without a descriptor: nothing to flush to
        pass


def _fail(message: str) -> int:
    _say(f"facetry: error: {message}")
    return 1


def _out_of_memory(args: argparse.Namespace, stage: str) -> str:
    """The message for memory exhaustion in `stage` ("reading", "analysis", "plot" or "output"),
    with what helps there."""
    if stage == "reading":
        return f"out of memory reading {args.file}"
    if stage == "plot":
        return "out of memory drawing the plot; leave out --plot"
    if stage == "output" and args.json:
        return "out of memory writing the JSON; --csv writes the result row by row, or leave both out for a summary"
    if stage == "output" and args.csv:
        return "out of memory writing the CSV; leave out --csv for a summary"
    if stage == "output":
        return "out of memory writing the summary; --csv writes the result row by row"
    if args.command == "simplices":
        return f"out of memory analysing {args.file}; the command needs more memory or a shorter simplex list"
    if args.command == "communities":
        return f"out of memory: the maximal cliques of {args.file} do not fit; the command needs more memory"
    if args.max_q is None:
        return "out of memory: the cliques of the graph do not fit; bound their size with --max-q K"
    return f"out of memory: the cliques of up to {args.max_q} vertices do not fit; try a smaller --max-q"


def main(argv: Optional[Sequence[str]] = None) -> int:
    """Run the ``facetry`` command with `argv` (default: the process's arguments); returns the exit
    status."""
    parser = _parser()
    args = parser.parse_args(argv)
    if getattr(args, "vertices", False) and not (args.json or args.csv):
        parser.error("argument --vertices: only with --json or --csv")
    global _progress
    _progress = progress.for_stream(sys.stderr, args.quiet)
    try:
        return _command(args)
    except KeyboardInterrupt:
        _say("facetry: interrupted")
        return 130
    finally:
        _progress.close()
        _progress = progress.Silent()


def _command(args: argparse.Namespace) -> int:
    _progress.stage(f"reading {args.file}")
    try:
        data = _read(args)
    except readers.FileFormatError as error:
        return _fail(str(error))
    except UnicodeDecodeError as error:
        hint = readers.utf16_hint(error.object)
        return _fail(f"{args.file}: not UTF-8 text (byte {error.start} cannot be decoded){hint}")
    except OSError as error:
        return _fail(f"{args.file}: {error.strerror or error}")
    except MemoryError:
        return _fail(_out_of_memory(args, "reading"))
    _progress.stage(f"analysing {_count(data.rows, NOUNS[args.command])}")
    try:
        result = _analyse(args, data)
    except MemoryError:  # what the analysis built is gone again, so the message can be written
        return _fail(_out_of_memory(args, "analysis"))
    if args.plot:
        _progress.stage("drawing the plot")
        try:
            _save_plot(result, args.plot, getattr(args, "dates", None))
        except ImportError as error:
            return _fail(str(error))
        except OSError as error:
            return _fail(f"{args.plot}: {error.strerror or error}")
        except MemoryError:
            return _fail(_out_of_memory(args, "plot"))
    out = sys.stdout
    if out is None:  # started with standard output closed: print() would drop the output silently
        return _fail("cannot write the output: standard output is closed")
    _progress.stage("writing the " + ("JSON" if args.json else "CSV" if args.csv else "summary"))
    try:
        _write_output(args, data, result, out)
    except BrokenPipeError:
        # The reader went away (`facetry ... | head`): stop quietly, as other text tools do.
        _silence(out)
        return 0
    except OSError as error:  # a full disk, a closed descriptor: a failure, not a traceback
        _silence(out)
        return _fail(f"cannot write the output: {error.strerror or error}")
    except MemoryError:
        return _fail(_out_of_memory(args, "output"))
    return 0


def _write_output(args: argparse.Namespace, data: file_arrays.FileData, result: Any, out: Any) -> None:
    if isinstance(result, dict) and args.json:  # communities: small next to their graph
        out.write(json.dumps(_communities_dict(result), allow_nan=False) + "\n")
    elif isinstance(result, dict) and args.csv:
        _communities_csv(result, out)
    elif args.json or args.csv:
        _write_chunks(out, _chunks(args, result))
        if args.json:
            out.write("\n")
    else:
        print("\n".join(_summary(args, data, result)), file=out)
        if args.plot:
            print(f"plot written to {args.plot}", file=out)
    out.flush()


if __name__ == "__main__":
    sys.exit(main())
