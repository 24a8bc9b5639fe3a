"""Where the shared real data sets live (standard library only, used before any venv exists).

They are read from ../shared/data relative to the repository root and never copied into the project;
FACETRY_BENCH_DATA points elsewhere. A case whose file is missing is skipped."""

import os
from pathlib import Path

from cases import data_file_of

REPO_ROOT = Path(__file__).resolve().parent.parent
DATA_DIR = Path(os.environ.get("FACETRY_BENCH_DATA", REPO_ROOT.parent / "shared" / "data"))


def data_path(name):
    return DATA_DIR / name


def missing_data(case):
    """The name of the shared data file the case needs and does not find, else None."""
    name = data_file_of(case)
    if name is not None and not data_path(name).is_file():
        return name
    return None
