"""Commands that run when the page is built, each shown with its output,
which must be the output the page states.

    .. kzrv-run:: solve.c

       $ cc solve.c $(pkg-config --cflags --libs kzrv) -o solve
       $ ./solve
       x* = 0.602889 (root)

Each line after a "$ " is a shell command; the lines below it, up to the
next command, are what the page says it prints (standard error
included).  The commands run in turn in one bash (stopping at the first
that fails) in a fresh directory holding copies of the files of
docs/examples named as the directive's arguments.  A command whose output
differs from the page's, or that fails, fails the build with both in the
message: a page cannot state what the code contradicts.  In the stated
output a line "..." stands for any lines (none included), for output too
long to show whole.  A page that shows a failure says so in the command
(`kzrv solve bad.csv || echo "exit status $?"`).

The commands see the installed tree that scripts/docs.sh made: $PREFIX
(with its bin/ first on PATH, so `kzrv` is the installed command line) and
$KZRV_SOURCE_DIR, the checkout.
"""
import os
import re
import shutil
import subprocess
import tempfile
import uuid

from docutils import nodes
from docutils.parsers.rst import Directive
from sphinx.errors import ExtensionError

TIMEOUT = 300


def _environment():
    prefix = os.environ.get("PREFIX")
    if not prefix or not os.path.isdir(prefix):
        raise ExtensionError("kzrv-run: PREFIX names no installed tree; build the pages "
                             "with scripts/docs.sh")
    env = dict(os.environ)
    env["PATH"] = os.path.join(prefix, "bin") + os.pathsep + env.get("PATH", "")
    env["PKG_CONFIG_PATH"] = os.path.join(prefix, "lib", "pkgconfig")
    env.pop("LD_PRELOAD", None)
    return env


def steps(lines):
    """[(command, stated output lines)] of a block's content."""
    out = []
    for line in lines:
        if line.startswith("$ "):
            out.append((line[2:], []))
        elif out:
            out[-1][1].append(line.rstrip())
        elif line.strip():
            raise ValueError("kzrv-run: output before the first command: %r" % line)
    for _, stated in out:
        while stated and not stated[-1]:
            stated.pop()
    return out


def agrees(stated, got):
    """Whether the lines got are the lines stated, a "..." line matching any run."""
    pattern = "".join(r"(?:.*\n)*?" if s == "..." else re.escape(s) + r"\n" for s in stated)
    return re.fullmatch(pattern, "".join(g + "\n" for g in got)) is not None


class KzrvRun(Directive):
    has_content = True
    optional_arguments = 20

    def run(self):
        try:
            listed = steps(list(self.content))
        except ValueError as e:
            raise self.error(str(e))
        if not listed:
            raise self.error("kzrv-run: no command (a line starting with '$ ')")
        here = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                            "examples")
        env = self.state.document.settings.env
        marker = "kzrv-run-" + uuid.uuid4().hex
        # One shell for the block, a marker line before each command's output.
        script = "set -eo pipefail\n" + "".join(
            "echo %s\n%s\n" % (marker, command) for command, _ in listed)
        with tempfile.TemporaryDirectory(prefix="kzrv-docs-") as work:
            for name in self.arguments:
                shutil.copy(os.path.join(here, name), work)
                env.note_dependency(os.path.join(here, name))
            proc = subprocess.run(["bash", "-c", script], cwd=work, env=_environment(),
                                  stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                  timeout=TIMEOUT, text=True)
        pieces = proc.stdout.split(marker + "\n")[1:]
        if proc.returncode != 0:
            raise self.error("kzrv-run: exit status %d from\n%s\noutput:\n%s"
                             % (proc.returncode, script, proc.stdout))
        shown = []
        for (command, stated), got in zip(listed, pieces):
            lines = got.rstrip("\n").split("\n") if got.strip("\n") else []
            if not agrees(stated, lines):
                raise self.error("kzrv-run: `%s` printed\n%s\nbut the page says\n%s"
                                 % (command, "\n".join(lines), "\n".join(stated)))
            shown.append("$ " + command)
            shown += lines if "..." not in stated else stated
        text = "\n".join(shown)
        block = nodes.literal_block(text, text)
        block["language"] = "console"
        return [block]


def setup(app):
    app.add_directive("kzrv-run", KzrvRun)
    return {"parallel_read_safe": True, "parallel_write_safe": True}
