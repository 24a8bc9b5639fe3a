"""The scaling tables: for every series of function cases whose members the core driver ran on, the
call and the core alone along the series, per input item and with log-log slopes between sizes."""

import math

import report_layer  # its cells; imported whole, since report.py imports both modules

REFERENCE_SIZE = 100_000  # the per-item costs are compared with this member's where the series has it


def _items(case):
    return case["size"]["simplices"] if case["function"] == "F1" else case["size"]["edges"]


def _ok(run):
    return bool(run) and run.get("status") == "ok"


def _slope(previous, case, seconds_of):
    if previous is None:
        return "–"
    a, b = seconds_of(previous), seconds_of(case)
    if a is None or b is None or a <= 0 or b <= 0:
        return "–"
    return f"{math.log(b / a) / math.log(_items(case) / _items(previous)):.2f}"


def _per_item(value, items, unit=1e6):
    return f"{value / items * unit:.3g}"


def _series_table(cases):
    unit = "simplex" if cases[0]["function"] == "F1" else "edge"
    reference = next((c for c in cases if _items(c) == REFERENCE_SIZE and _ok(c["runs"].get("core"))), None)
    call_of = lambda c: c["runs"]["facetry"]["compute_s"] if _ok(c["runs"].get("facetry")) else None  # noqa: E731
    core_of = lambda c: c["runs"]["core"]["compute_s"] if _ok(c["runs"].get("core")) else None  # noqa: E731
    header = ["input", "simplices" if unit == "simplex" else "edges", "core", "core CPU", f"core µs/{unit}", f"× {REFERENCE_SIZE // 1000}k's", "core slope",
              f"instructions/{unit}", f"L1D / LLC read misses per {unit}", "core peak RSS",
              "call", "call slope", "floor", "call / floor", "(call − core) / floor", "call peak RSS"]
    lines = ["| " + " | ".join(header) + " |", "|" + "---|" * len(header)]
    previous = None
    for case in cases:
        items = _items(case)
        core, call = case["runs"].get("core"), case["runs"].get("facetry")
        cells = [case["label"], f"{items:,}"]
        if _ok(core):
            events = core.get("core", {}).get("events", {})
            ratio = "–"
            if reference is not None:
                ratio = f"{(core['compute_s'] / items) / (core_of(reference) / _items(reference)):.2f}"
            misses = "–"
            if "l1d_read_misses" in events and "llc_read_misses" in events:
                misses = f"{events['l1d_read_misses'] / items:.3g} / {events['llc_read_misses'] / items:.3g}"
            cpu = core.get("core", {}).get("core_cpu_s")
            cells += [report_layer._seconds(core["compute_s"]), report_layer._seconds(cpu) if cpu is not None else "–",
                      _per_item(core["compute_s"], items), ratio,
                      _slope(previous, case, core_of),
                      f"{events['instructions'] / items:,.0f}" if "instructions" in events else "–", misses,
                      report_layer._megabytes(core["peak_rss_mb"])]
        else:
            cells += [core["status"] if core else "–"] + ["–"] * 8
        if _ok(call):
            floor = call.get("floor_s")
            cells += [report_layer._seconds(call["compute_s"]), _slope(previous, case, call_of),
                      report_layer._seconds(floor) if floor else "–",
                      f"{call['compute_s'] / floor:.2f}" if floor else "–",
                      f"{(call['compute_s'] - core['compute_s']) / floor:.2f}" if floor and _ok(core) else "–",
                      report_layer._megabytes(call["peak_rss_mb"])]
        else:
            cells += [call["status"] if call else "–"] + ["–"] * 5
        lines.append("| " + " | ".join(cells) + " |")
        previous = case
    return lines


def markdown(cases):
    """The scaling section of the report, or nothing when no series has two members with the core."""
    series = {}
    for case in cases:
        if not case.get("layer") and "core" in case["runs"]:
            series.setdefault((case["function"], case["series"]), []).append(case)
    series = {key: sorted(members, key=_items) for key, members in series.items()
              if sum(_ok(c["runs"].get("core")) for c in members) >= 2}
    if not series:
        return []
    lines = ["## Scaling: the call and the core alone along each series", "",
             "*core*: the core's entry alone, timed by the C++ driver on the input read from flat arrays "
             "(no Python), with its thread's CPU time (*core CPU*: without the stretches a shared machine "
             "gives to other processes) and its event counts over that call (user space); *× 100k's*: its cost per item "
             "against the series' 100k member; *slope*: log-log slope of the time against the member "
             "before; *call*: facetry's call on the Python lists; *floor* as in the function tables; "
             "(call − core) / floor: what the call adds to the core, against the floor of building its "
             "result.", ""]
    for (function, name), members in sorted(series.items()):
        lines += [f"### {function} series {name}", ""] + _series_table(members) + [""]
    return lines
