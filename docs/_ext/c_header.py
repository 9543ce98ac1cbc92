"""The C API reference from include/kzrv.h: its declarations and the
comments above them as reST in Sphinx's C domain.

    python3 docs/_ext/c_header.py include/kzrv.h     # prints the reST
    .. c-header:: ../include/kzrv.h                   # the directive, in a page

The header is read as its author writes it: a comment block, then the
declaration it describes (a function prototype, an enum with a comment
after each enumerator, a struct with a comment after each member, a
typedef); a comment "---- Title ----" starts a section, and the lines of
that comment after its title introduce it.  The comments are
plain text, so the characters that mean something in reST are escaped,
a comment whose lines are indented under its first one keeps its lines
(a line block), and the header's own function, type and constant names
become cross-references.
"""
import os
import re
import sys

SECTION = re.compile(r"^-{3,}\s*(.*?)\s*-{3,}$")
COMMENT = re.compile(r"/\*(.*?)\*/", re.S)
ENTRY = re.compile(r"\w+: ")


def _comment_text(raw):
    """A comment's lines without the leading ' * ' and the common indent."""
    lines = [re.sub(r"^\s*\* ?", "", line) if line.lstrip().startswith("*") else line
             for line in raw.strip("\n").split("\n")]
    lines = [line.rstrip() for line in lines]
    while lines and not lines[0].strip():
        lines.pop(0)
    while lines and not lines[-1].strip():
        lines.pop()
    if lines:
        lines[0] = lines[0].lstrip()
    indents = [len(l) - len(l.lstrip()) for l in lines[1:] if l.strip()]
    cut = min(indents) if indents and min(indents) > 0 and lines[0] else 0
    return [lines[0]] + [l[cut:] for l in lines[1:]] if lines else []


class Header:
    """The items of a header in order: ("section", title), ("text", lines),
    ("function", declaration, text), ("enum", name, text, members),
    ("struct", name, text, members), ("type", declaration, text), with
    members [(declaration, text)]."""

    def __init__(self, source):
        self.preamble = []
        self.items = []
        self._parse(source)
        self.names = {}
        for item in self.items:
            kind = item[0]
            if kind == "function":
                self.names[_declared_name(item[1])] = "c:func"
            elif kind in ("enum", "struct"):
                self.names[item[1]] = "c:" + kind
                if kind == "enum":
                    for decl, _ in item[3]:
                        self.names[_declared_name(decl)] = "c:enumerator"
            elif kind == "type":
                self.names[_declared_name(item[1])] = "c:type"

    def _parse(self, src):
        src = re.sub(r"^\s*#.*$", "", src, flags=re.M)          # preprocessor lines
        src = re.sub(r'extern "C" \{|^\}\s*$', "", src, flags=re.M)
        pos, pending = 0, []
        first = True
        while True:
            m = COMMENT.search(src, pos)
            code = src[pos:m.start() if m else len(src)].strip()
            if code:
                pos = self._declaration(src, pos, pending)
                pending = []
                continue
            if not m:
                break
            text = _comment_text(m.group(1))
            pos = m.end()
            if first:
                self.preamble, first = text, False
                continue
            title = SECTION.match(text[0].strip()) if text else None
            if title:
                self.items.append(("section", title.group(1)))
                if any(line.strip() for line in text[1:]):
                    self.items.append(("text", _comment_text("\n".join(text[1:]))))
                pending = []
            else:
                pending = text

    def _declaration(self, src, pos, text):
        """Reads the declaration at pos (up to its ';' at brace depth 0)."""
        depth, i = 0, pos
        while True:
            c = src[i]
            if c == "{":
                depth += 1
            elif c == "}":
                depth -= 1
            elif c == ";" and depth == 0:
                break
            elif src.startswith("/*", i):
                i = src.index("*/", i) + 1
            i += 1
        decl = src[pos:i].strip()
        body = re.match(r"(?:typedef\s+)?(enum|struct)\s+(\w+)\s*\{(.*)\}\s*(\w*)$", decl, re.S)
        if body:
            kind, name, inner = body.group(1), body.group(2), body.group(3)
            self.items.append((kind, name, text, _members(kind, inner)))
        elif decl.startswith("typedef"):
            self.items.append(("type", " ".join(decl[len("typedef"):].split()), text))
        else:
            self.items.append(("function", " ".join(decl.split()), text))
        return i + 1


def _members(kind, inner):
    """(declaration, comment) of each enumerator or member; a comment
    belongs to the member before it, and may run over several lines.  A
    member declaration naming several fields gives one entry each."""
    out = []
    sep = "," if kind == "enum" else ";"
    # Several enumerators on one line without comments: one line each.
    if kind == "enum":
        inner = re.sub(r",[ \t]*(?=\w)", ",\n", inner)
    for m in re.finditer(r"([^%s/]+?)\s*%s?\s*(?:/\*(.*?)\*/)?\s*(?=\n|$)" % (sep, sep), inner,
                         re.S):
        decl, comment = " ".join(m.group(1).split()), " ".join((m.group(2) or "").split())
        if not decl:
            continue
        if kind == "enum" and re.match(r"\w+_NQUANTITIES$", decl):
            comment = comment or "the number of quantities"
        fields = decl.split(",")
        if kind == "struct" and len(fields) > 1:
            base = fields[0].split()[:-1]
            names = [fields[0].split()[-1]] + [f.strip() for f in fields[1:]]
            out += [(" ".join(base + [n]), comment) for n in names]
        else:
            out.append((decl, comment))
    return out


def _declared_name(decl):
    decl = decl.split("=")[0]
    fp = re.search(r"\(\s*\*\s*(\w+)\s*\)", decl)
    if fp:
        return fp.group(1)
    m = re.search(r"(\w+)\s*(\(|\[|$)", decl.strip())
    return m.group(1)


def _escape(text):
    return re.sub(r"([\\*|`_\[\]])", r"\\\1", text)


def _inline(text, names, own=None):
    """Plain text as reST, the header's names as references and a word in
    backquotes as code."""
    out, pos = [], 0
    for m in re.finditer(r"`(\w+)`|\b[A-Za-z_]\w*\b", text):
        role = names.get(m.group(0))
        if m.group(1):
            role = "code"
        elif role is None or m.group(0) == own:
            continue
        out.append(_escape(text[pos:m.start()]))
        out.append(":%s:`%s`" % (role, m.group(1) or m.group(0)))
        # An inline role must end before a space or a closing punctuation.
        out.append("\\ " if m.end() < len(text) and text[m.end()] not in " -.,:;!?/'\")]}>"
                   else "")
        pos = m.end()
    out.append(_escape(text[pos:]))
    return "".join(out)


def _paragraphs(lines, names, own=None):
    """reST of a comment: flowing text as paragraphs, lines set out with
    indentation under it (a formula, a list of outputs) as a literal block.
    A line at the margin right after set-out lines that starts as an entry
    of a list ("KZRV_TABLE_SOLVE: row, ...", its continuation indented)
    stays with them."""
    out, flow, setout = [], [], []

    def flush():
        if flow:
            out.extend([_inline(" ".join(l.strip() for l in flow), names, own), ""])
            flow.clear()
        if setout:
            lead = min(len(l) - len(l.lstrip()) for l in setout if l.strip())
            out.extend(["::", ""] + ["   " + l[lead:] for l in setout] + [""])
            setout.clear()

    for line in lines + [""]:
        if not line.strip():
            flush()
        elif setout and not flow and ENTRY.match(line):
            setout.append(line)
        elif line.startswith(" "):
            if flow:
                flush()
            setout.append(line)
        else:
            if setout:
                flush()
            flow.append(line)
    return out


def rest(source, underline="-"):
    """The reST of a header's text."""
    header = Header(source)
    names = header.names
    out = _paragraphs(header.preamble[1:] if header.preamble and " - " in header.preamble[0]
                      else header.preamble, names)
    for item in header.items:
        kind = item[0]
        if kind == "section":
            out += [item[1], underline * len(item[1]), ""]
            continue
        if kind == "text":
            out += _paragraphs(item[1], names)
            continue
        if kind in ("function", "type"):
            directive = "c:function" if kind == "function" else "c:type"
            out += [".. %s:: %s" % (directive, item[1]), ""]
            own = _declared_name(item[1])
            out += ["   " + l if l else "" for l in _paragraphs(item[2], names, own)]
            continue
        name, text, members = item[1], item[2], item[3]
        out += [".. c:%s:: %s" % (kind, name), ""]
        out += ["   " + l if l else "" for l in _paragraphs(text, names, name)]
        member = "c:enumerator" if kind == "enum" else "c:member"
        for decl, comment in members:
            out += ["   .. %s:: %s" % (member, decl), ""]
            if comment:
                out += ["      " + _inline(comment, names, _declared_name(decl)), ""]
    return "\n".join(out) + "\n"


def setup(app):
    from docutils.parsers.rst import Directive
    from docutils.statemachine import StringList
    from docutils import nodes

    class CHeader(Directive):
        """.. c-header:: path (relative to the page) -- the header's reference."""
        required_arguments = 1

        def run(self):
            env = self.state.document.settings.env
            rel, path = env.relfn2path(self.arguments[0])
            env.note_dependency(rel)
            with open(path, encoding="utf-8") as f:
                text = rest(f.read())
            container = nodes.container()
            self.state.nested_parse(StringList(text.split("\n"), path), self.content_offset,
                                    container, match_titles=True)
            return container.children

    app.add_directive("c-header", CHeader)
    return {"parallel_read_safe": True, "parallel_write_safe": True}


if __name__ == "__main__":
    with open(sys.argv[1], encoding="utf-8") as f:
        sys.stdout.write(rest(f.read()))
