"""The version a paper cites: the package's metadata, from Python and from the command."""

import importlib.metadata

import pytest

fa = pytest.importorskip("facetry_analysis")
from facetry_analysis.cli import main  # noqa: E402


def test_the_version_is_the_installed_distribution_s(capsys):
    try:
        version = importlib.metadata.version("facetry")
    except importlib.metadata.PackageNotFoundError:  # the package imported from a build tree
        pytest.skip("facetry is not installed: no package metadata to compare with")
    assert fa.__version__ == version
    with pytest.raises(SystemExit) as exited:
        main(["--version"])
    assert exited.value.code == 0
    assert capsys.readouterr().out == f"facetry {version}\n"
