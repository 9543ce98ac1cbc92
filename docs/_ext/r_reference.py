"""The R reference, from the package's own Rd files:

    .. kzrv-r-reference::

One section a help page of hosts/r/kzrv/man (in the order of the files'
names), titled by the page's title, with the HTML R renders for it
(tools::Rd2HTML without links or script: its maths as the pages' plain
forms).  Needs Rscript; the pages follow the Rd files, so what R's help
says the site says.
"""
import glob
import html
import os
import re
import subprocess
import tempfile

from docutils import nodes
from docutils.parsers.rst import Directive

RENDER = ('args <- commandArgs(TRUE); for (i in seq(1, length(args), 2)) '
          'tools::Rd2HTML(args[i], out = args[i + 1], no_links = TRUE, texmath = "none")')


def render(files):
    """The HTML body of each Rd file, by one Rscript."""
    with tempfile.TemporaryDirectory(prefix="kzrv-rd-") as work:
        outs = [os.path.join(work, "%d.html" % i) for i in range(len(files))]
        args = [a for pair in zip(files, outs) for a in pair]
        subprocess.run(["Rscript", "-e", RENDER] + args, check=True, capture_output=True)
        pages = []
        for path in outs:
            with open(path, encoding="utf-8") as f:
                pages.append(f.read())
    return pages


def body(page):
    """(title, html) of a rendered page: its sections, the page's own
    heading and header table left out, headings one level down."""
    title = html.unescape(re.search(r"<h2>(.*?)</h2>", page, re.S).group(1))
    inner = page.split("<h2>", 1)[1].split("</h2>", 1)[1]
    inner = inner.rsplit("</div>", 1)[0]
    inner = re.sub(r"<h3>(.*?)</h3>", r'<p class="rubric">\1</p>', inner)
    return title, inner


class RReference(Directive):
    has_content = False

    def run(self):
        env = self.state.document.settings.env
        man = os.path.join(os.environ.get("KZRV_SOURCE_DIR", os.path.dirname(env.srcdir)),
                           "hosts", "r", "kzrv", "man")
        files = sorted(glob.glob(os.path.join(man, "*.Rd")))
        for f in files:
            env.note_dependency(f)
        out = []
        for path, page in zip(files, render(files)):
            title, inner = body(page)
            name = os.path.splitext(os.path.basename(path))[0]
            section = nodes.section(ids=["r-" + nodes.make_id(name)], names=[nodes.fully_normalize_name(name)])
            section += nodes.title(text="%s: %s" % (name, title))
            section += nodes.raw("", '<div class="kzrv-rd">%s</div>' % inner, format="html")
            out.append(section)
        return out


def setup(app):
    app.add_directive("kzrv-r-reference", RReference)
    return {"parallel_read_safe": True, "parallel_write_safe": True}
