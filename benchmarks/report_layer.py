"""The layer cases' tables: every tool beside the engine call, before and after, and the targets.

Derived figures, all from runs of one results file:
- the command net of start-up: its time minus `startup_s` (`--version`), against the engine call;
- the layer's own time: the layer's call minus the engine call, against the engine call;
- the conversion of Python lists: the layer on lists minus the layer on an array of the same input
  (all the rest of the two calls is the same work; minus the engine call where the input has no
  array form, which bounds it from above), against numpy building that array from the lists, where
  numpy takes 0.05 s or more;
- the persistence time per edge along the Holme–Kim series and the log-log slope between sizes.
"""

import math

import report  # its table writer and cells; imported whole, as report.py imports this module
from cases import TOOL_TITLES

SHORT = {"facetry": "facetry (native module, lists)", "engine": "engine (arrays)",
         "layer_array": "layer on an array", "layer_list": "layer on lists",
         "numpy_array": "numpy.array over the lists", "command": "command (file, summary)",
         "command_json": "command (file, --json)"}
ORDER = list(SHORT)
ENGINE_FLOOR_S = 0.1  # the layer's own share is judged where the engine call takes this long or more
NUMPY_FLOOR_S = 0.05  # and the conversion where numpy's takes this long: below, a difference of noise
# the targets: a figure's name, its limit and the text of the table
TARGET_COMMAND = 2.0
TARGET_LAYER = 0.25
TARGET_CONVERSION = 1.5
TARGET_JSON_S = 10.0
TARGET_HK_COMMAND_MB = 2048
TARGET_PERSISTENCE_MB = 1024


def _seconds(s):
    return report.seconds(s, digits=2)


def _megabytes(mb):
    return report.megabytes(mb, digits=2)


def _ok(run):
    return run is not None and run.get("status") == "ok"


def _status(run, case, results):
    return "–" if run is None else report.failure(run, case, results)


def _time_cell(run, case, results):
    if run is None:
        return "–", "–"
    if not _ok(run):
        return _status(run, case, results), "–"
    return _seconds(run["compute_s"]), _megabytes(run["peak_rss_mb"])


def _net(run):
    """The command's time without its start-up; None when it did not finish."""
    if not _ok(run):
        return None
    return max(run["compute_s"] - run.get("startup_s", 0.0), 0.0)


def _note(tool, run, runs):
    """The run beside the engine call, or beside the native call where the engine has no entry."""
    if not _ok(run) or not tool.startswith(("command", "layer")):
        return ""
    reference, name = runs.get("engine"), "the engine"
    if not _ok(reference):
        reference, name = runs.get("facetry"), "the native call"
    parts = []
    seconds = run["compute_s"]
    if tool.startswith("command"):
        seconds = _net(run)
        parts.append(f"start-up {_seconds(run['startup_s'])}, net {_seconds(seconds)}")
    if _ok(reference):
        parts.append(f"{'net ' if tool.startswith('command') else ''}×{seconds / reference['compute_s']:.2f} {name}")
    if "json_bytes" in run.get("summary", {}):
        parts.append(f"{run['summary']['json_bytes'] / 2**20:.0f} MB of JSON")
    return "; ".join(parts)


def _check(tool, case):
    verdict = case.get("checks", {}).get(tool)
    if verdict is None:
        return "reference" if tool == "facetry" and _ok(case["runs"][tool]) else ""
    if verdict.startswith("mismatch"):
        return "**MISMATCH**"
    keys = set(case["runs"][tool].get("fingerprint", {}))
    if {"levels", "records"} & keys:
        return "ok (whole result)"
    return "ok (" + ", ".join(sorted(keys)) + " only)"


def _case_table(case, results):
    runs = case["runs"]
    baseline = bool(results.get("baseline_commit"))
    header = ["tool", "time", "peak RSS"]
    if baseline:
        header += ["before: time", "before: peak RSS", "after / before"]
    header += ["beside the engine", "check"]
    rows = []
    for tool in ORDER:
        if tool not in runs and tool + "_baseline" not in runs:
            continue
        run = runs.get(tool)
        cells = [SHORT[tool], *_time_cell(run, case, results)]
        if baseline:
            before = runs.get(tool + "_baseline")
            if before is None:
                cells += ["(same)", "", ""]
            else:
                cells += list(_time_cell(before, case, results))
                ratio = "–"
                if _ok(run) and _ok(before):
                    ratio = f"×{run['compute_s'] / max(before['compute_s'], 1e-9):.3g} time, " \
                            f"×{run['peak_rss_mb'] / before['peak_rss_mb']:.2g} memory"
                cells.append(ratio)
        cells += [_note(tool, run, runs), _check(tool, case)]
        if baseline and tool + "_baseline" in runs:
            cells[-1] += " / before: " + (_check(tool + "_baseline", case) or "–")
        rows.append(cells)
    return report.table(header, rows)


def _size(case):
    size = case["size"]
    if case["function"] == "F1":
        return f"{size['simplices']:,} simplices, {size['incidences']:,} incidences, {size['vertices']:,} vertices"
    bound = "K=∞" if case["max_q"] is None else f"K={case['max_q']}"
    return f"{size['edges']:,} edges, {size['vertices']:,} vertices, {bound}"


def _verdict(value, limit):
    """A figure that is missing (the tool did not finish) does not meet its target."""
    if value is None:
        return "**not met**"
    return "met" if value <= limit else "**not met**"


def _targets(cases, results):
    rows = []
    for case in cases:
        runs = case["runs"]
        engine = runs.get("engine")
        if engine is not None and not _ok(engine):
            rows.append((case["label"], "command and layer against the engine call", f"engine: {engine['status']}",
                         "not measured"))
        if _ok(engine):
            for tool in ("command", "command_json"):
                if _ok(runs.get(tool)):
                    ratio = _net(runs[tool]) / engine["compute_s"]
                    rows.append((case["label"], f"{SHORT[tool]} net of start-up / engine ≤ {TARGET_COMMAND:g}",
                                 f"{ratio:.2f}", _verdict(ratio, TARGET_COMMAND)))
            for tool in ("layer_array", "command"):
                run = runs.get(tool)
                if _ok(run) and engine["compute_s"] >= ENGINE_FLOOR_S:
                    own = (_net(run) if tool == "command" else run["compute_s"]) / engine["compute_s"] - 1
                    source = "file (command net)" if tool == "command" else "array"
                    rows.append((case["label"], f"layer's own time beyond the engine, {source} ≤ "
                                 f"{TARGET_LAYER:.0%}", f"{own:.0%}", _verdict(own, TARGET_LAYER)))
        lists, array, numpy_run = runs.get("layer_list"), runs.get("layer_array"), runs.get("numpy_array")
        # without an array form of the input (ragged simplices), the layer's whole own time on lists
        # bounds the conversion from above
        base, base_name = (array, "array") if array is not None else (engine, "engine")
        if _ok(lists) and _ok(base) and _ok(numpy_run) and numpy_run["compute_s"] >= NUMPY_FLOOR_S:
            ratio = max(lists["compute_s"] - base["compute_s"], 0.0) / numpy_run["compute_s"]
            rows.append((case["label"], f"converting the lists (lists − {base_name}) / numpy.array ≤ "
                         f"{TARGET_CONVERSION:g}", f"{ratio:.2f}", _verdict(ratio, TARGET_CONVERSION)))
        if case["function"] == "F1" and "command_json" in runs:
            run = runs["command_json"]
            value = run["compute_s"] if _ok(run) else None
            rows.append((case["label"], f"--json within {TARGET_JSON_S:.0f} s",
                         _seconds(value) if value is not None else _status(run, case, results),
                         _verdict(value, TARGET_JSON_S)))
        if case["function"] == "F3" and case["size"]["edges"] >= 900_000 and "command" in runs:
            run = runs["command"]
            value = run["peak_rss_mb"] if _ok(run) else None
            rows.append((case["label"], f"command finishes, peak under {_megabytes(TARGET_HK_COMMAND_MB)}",
                         _megabytes(value) if value is not None else _status(run, case, results),
                         _verdict(value, TARGET_HK_COMMAND_MB)))
        if case["function"] == "F3" and 400_000 <= case["size"]["edges"] < 900_000 and case["max_q"] == 4:
            for tool in ("layer_list", "layer_array"):
                run = runs.get(tool)
                if run is None:
                    continue
                value = run["peak_rss_mb"] if _ok(run) else None
                rows.append((case["label"], f"persistence() ({SHORT[tool]}) peak under "
                             f"{_megabytes(TARGET_PERSISTENCE_MB)}",
                             _megabytes(value) if value is not None else _status(run, case, results),
                             _verdict(value, TARGET_PERSISTENCE_MB)))
    return report.table(["case", "target", "measured", "verdict"], rows)


def _slopes(cases, tools):
    """Time per edge along the persistence series (bounded cases), and the log-log slope from the
    previous size and over the whole series (least squares)."""
    series = sorted((c for c in cases if c["function"] == "F3" and c["max_q"] is not None),
                    key=lambda c: c["size"]["edges"])
    if len(series) < 2:
        return []
    header = ["tool"] + [f"{c['size']['edges']:,} edges" for c in series] + ["slope, whole series"]
    rows = []
    for tool in tools:
        points, cells, previous = [], [SHORT.get(tool.removesuffix("_baseline"), tool)
                                       + (" (before)" if tool.endswith("_baseline") else "")], None
        for case in series:
            run = case["runs"].get(tool)
            if not _ok(run):
                cells.append(run["status"] if run else "–")
                previous = None
                continue
            edges, seconds = case["size"]["edges"], run["compute_s"]
            if tool.startswith("command"):
                seconds = _net(run)
            cell = f"{seconds / edges * 1e6:.2f} µs"
            if previous is not None:
                cell += f" (slope {math.log(seconds / previous[1]) / math.log(edges / previous[0]):.2f})"
            cells.append(cell)
            previous = (edges, seconds)
            points.append((math.log(edges), math.log(seconds)))
        if len(points) >= 2:
            mean_x = sum(x for x, _ in points) / len(points)
            mean_y = sum(y for _, y in points) / len(points)
            slope = sum((x - mean_x) * (y - mean_y) for x, y in points) / sum((x - mean_x) ** 2 for x, _ in points)
            cells.append(f"{slope:.2f}")
        else:
            cells.append("–")
        rows.append(cells)
    return report.table(header, rows)


def markdown(cases, results):
    """The layer section of the results' markdown."""
    lines = ["## The analysis layer, its engine and the command", ""]
    baseline = results.get("baseline_commit")
    lines += ["Each tool runs in a fresh process as the other cases' tools do; time is the call alone (the "
              "input already in memory, as the Python lists or as numpy arrays of the same ids for the "
              "engine), peak RSS that process's at the call's return. The command's time is its whole "
              "child process (`python -m facetry_analysis`, what the `facetry` script runs) and its peak "
              "RSS the child's own (os.wait4); its start-up and imports, `--version`, are measured apart "
              "and taken off as *net*. " + TOOL_TITLES["numpy_array"] + ": the floor of the lists' "
              "conversion." + (f" *before*: the same tool as built at commit {baseline}." if baseline else ""), ""]
    for case in cases:
        lines += [f"### {case['label']}", "", _size(case) + ".", ""]
        lines += _case_table(case, results) + [""]
    persistence = [c for c in cases if c["function"] == "F3"]
    tools = [t for t in ORDER if any(t in c["runs"] for c in persistence)]
    tools += [t + "_baseline" for t in ORDER if any(t + "_baseline" in c["runs"] for c in persistence)]
    slopes = _slopes(cases, tools)
    if slopes:
        lines += ["### Persistence time per edge along the Holme–Kim series (K=4)", "",
                  "The command's figure is net of start-up. Slope: of log time against log edges, from the "
                  "previous size, and fitted over the sizes the tool finished.", ""] + slopes + [""]
    lines += ["### Targets", ""] + _targets(cases, results) + [""]
    return lines
