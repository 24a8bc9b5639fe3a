"""``python -m facetry_analysis``: the ``facetry`` command."""

import sys

from .cli import main

sys.exit(main())
