"""The command's imports, and results that are the same bytes in every process."""

import json
import os
import subprocess
import sys

import pytest

EMULATED = pytest.mark.skipif(os.environ.get("FACETRY_EMULATED") == "1",
                              reason="a child interpreter would be the host's, not the emulated one")

HEAVY = ("pandas", "networkx", "scipy", "matplotlib", "hypernetx", "xgi")


@pytest.mark.slow
@EMULATED
@pytest.mark.parametrize("argv, text", [
    (["graph", "input.txt", "--max-q", "3"], "a b\nb c\na c\nc d\n"),
    (["graph", "input.txt", "--json"], "1 2\n2 3\n"),
    (["simplices", "input.txt", "--json"], "a b c\nb c d\nd e\n"),
    (["persistence", "input.txt"], "a b 1\nb c 2\na c 3\n"),
    (["communities", "input.txt"], "a b\nb c\na c\nc d\n"),
])
def test_the_command_imports_nothing_heavier_than_numpy(tmp_path, argv, text):
    (tmp_path / "input.txt").write_text(text)
    code = (
        "import sys\n"
        "from facetry_analysis.cli import main\n"
        f"status = main({argv!r})\n"
        f"print(sorted(m for m in {HEAVY!r} if m in sys.modules), file=sys.stderr)\n"
        "sys.exit(status)\n"
    )
    done = subprocess.run([sys.executable, "-c", code], cwd=tmp_path, capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    assert done.stderr.splitlines()[-1] == "[]"


# Sets of strings iterate in another order under every hash seed; the results must not.
SAME_IN_EVERY_PROCESS = """if True:
    import json
    import facetry_analysis as fa
    words = ["ann", "bob", "cy", "dee", "eve", "fay", "gus", "hal"]
    simplices = [set(words[i:i + 3 + i % 3]) for i in range(len(words))] + [{"x", "y"}, {"x", "y"}, set()]
    edges = [(words[i], words[j]) for i in range(8) for j in range(i + 1, 8) if (i * j + i) % 3]
    print(json.dumps([fa.simplex_components(simplices, singletons=s).to_dict() for s in ("keep", "drop", "all")]
                     + [fa.graph_components(set(edges), None).to_dict()]))
"""


@pytest.mark.slow
@EMULATED
def test_results_are_the_same_bytes_under_every_hash_seed():
    outputs = {
        subprocess.run([sys.executable, "-c", SAME_IN_EVERY_PROCESS], capture_output=True, text=True, check=True,
                       env={**os.environ, "PYTHONHASHSEED": str(seed)}).stdout
        for seed in (0, 1, 2, 12345)
    }
    assert len(outputs) == 1
    simplices, _, _, graph = json.loads(outputs.pop())
    assert simplices["q_vector"] == [2, 2, 2, 3, 1]
    assert graph["levels"][0] == [["bob", "cy", "dee", "eve", "fay", "gus", "hal"]]
