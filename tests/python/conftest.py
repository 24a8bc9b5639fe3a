import os
import pathlib
import sys

from hypothesis import HealthCheck, settings

HERE = pathlib.Path(__file__).resolve().parent

# The brute-force references live next to the tests, which are not a package.
sys.path.insert(0, str(HERE))

# No deadline: the same suites run under PyPy and under emulation, where timings mean nothing.
settings.register_profile(
    "facetry",
    max_examples=150,
    deadline=None,
    suppress_health_check=[HealthCheck.too_slow],
)
settings.register_profile(
    "facetry-quick",
    max_examples=25,
    deadline=None,
    suppress_health_check=[HealthCheck.too_slow],
)
quick = os.environ.get("FACETRY_QUICK_TESTS") == "1"
settings.load_profile("facetry-quick" if quick else "facetry")

