"""Sphinx configuration of facetry's documentation (built by scripts/stage_docs.sh, warnings as errors)."""

import os

project = "facetry"
author = "the facetry developers"
copyright = "the facetry developers"

extensions = [
    "sphinx.ext.autodoc",
    "numpydoc",
    "matplotlib.sphinxext.plot_directive",
]

# The analysis layer and the native module come from the installed distribution.
autodoc_member_order = "bysource"
autodoc_typehints = "none"  # the numpydoc sections carry the types
numpydoc_show_class_members = False
numpydoc_class_members_toctree = False

# The tutorial's plots run from the repository's root, where examples/data lives.
plot_working_directory = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
plot_include_source = True
plot_html_show_source_link = False
plot_html_show_formats = False
plot_formats = [("png", 110)]

html_theme = "alabaster"
exclude_patterns = ["_build"]
