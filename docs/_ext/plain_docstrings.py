"""The Python package's docstrings are plain text (x*, |r|, solve_eq_kzrv__),
not reST: before numpydoc reads them, the characters that would start reST
markup are escaped.  Text in backquotes, numpydoc's section underlines and
the examples (a doctest block: from a line starting with >>> to the next
blank line, which Sphinx's doctest builder runs as written) are left as
they are."""
import re

_MARKUP = re.compile(r"(`[^`]*`)|([*|])|(?<=\w)(_+)(?!\w)")


def _escape(line):
    return _MARKUP.sub(lambda m: m.group(1) or ("\\" + m.group(2) if m.group(2)
                                                 else "\\_" * len(m.group(3))), line)


def escape_docstring(app, what, name, obj, options, lines):
    out, example = [], False
    for line in lines:
        if line.lstrip().startswith(">>>"):
            example = True
        elif not line.strip():
            example = False
        out.append(line if example else _escape(line))
    lines[:] = out


def setup(app):
    # Before numpydoc (priority 500) parses the sections.
    app.connect("autodoc-process-docstring", escape_docstring, priority=400)
    return {"parallel_read_safe": True, "parallel_write_safe": True}
