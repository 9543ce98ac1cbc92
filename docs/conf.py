"""Sphinx configuration of the lib_kZRV documentation.

Built by scripts/docs.sh, which builds the libraries and the command line,
installs the Python package kzrv into build/docs-venv and runs Sphinx with
that environment's interpreter and warnings as errors: the API pages are
read from the installed package's docstrings and from include/kzrv.h, the
gallery is drawn by the scripts of gallery/ with the library's own
results, and the examples run (doctest builder, and the kzrv-run
directive for commands).
"""
import os
import re
import sys

here = os.path.dirname(os.path.abspath(__file__))
root = os.path.dirname(here)
sys.path.insert(0, os.path.join(here, "_ext"))


def _project_version():
    with open(os.path.join(root, "CMakeLists.txt"), encoding="utf-8") as f:
        return re.search(r"project\(lib_kZRV VERSION ([0-9.]+)", f.read()).group(1)


project = "lib_kZRV"
author = "the lib_kZRV developers"
copyright = "2026, " + author
release = version = _project_version()

extensions = [
    "sphinx.ext.autodoc",
    "sphinx.ext.doctest",
    "numpydoc",
    "matplotlib.sphinxext.plot_directive",
    "c_header",
    "kzrv_run",
    "plain_docstrings",
    "cli_reference",
    "r_reference",
    "sphinx_copybutton",
]

exclude_patterns = ["_build", "examples", "gallery/README.rst"]
templates_path = []
html_favicon = "favicon.svg"
html_theme = "pydata_sphinx_theme"
html_theme_options = {"show_prev_next": True, "navigation_depth": 2,
                      "footer_items": ["copyright"]}
html_static_path = ["_static"]
html_css_files = ["kzrv.css"]
html_title = "lib_kZRV " + version
html_show_sourcelink = False
html_copy_source = False

# The C domain: the header's types are known to it through c_header.
primary_domain = "py"
default_role = "literal"
nitpicky = True
nitpick_ignore_regex = [
    # numpydoc types written in words ("14 numbers", "a list of sets").
    (r"py:class", r".*"),
    # The C standard's types.
    (r"c:identifier", r"(u?int(8|16|32|64)_t|size_t)"),
]

autodoc_member_order = "bysource"
autodoc_typehints = "none"
numpydoc_show_class_members = False
numpydoc_class_members_toctree = False

# Gallery: each plot is drawn when the page is built, PNG only.
plot_formats = [("png", 110)]
plot_html_show_formats = False
plot_html_show_source_link = False
plot_include_source = False
plot_rcparams = {"figure.figsize": (6.4, 4.0), "savefig.bbox": "tight"}
plot_pre_code = "import numpy as np\nimport matplotlib.pyplot as plt\n"
plot_working_directory = os.path.join(here, "gallery")

# The examples: the doctest builder runs every doctest and testcode block.
doctest_global_setup = "import kzrv"
doctest_test_doctest_blocks = "default"
