"""Commands that run when the page is built, shown with their output.

    .. kzrv-run:: solve.c

       cc solve.c $(pkg-config --cflags --libs kzrv) -o solve
       ./solve

Each line of the content is a shell command, run in turn by bash (stopping
at the first that fails) in a fresh directory holding copies of the files
of docs/examples named as the directive's arguments.  The page shows each
command after a "$" and what the commands printed, standard error
included.  A command that fails fails the build, with the output in the
message; a page that shows a failure says so in the command
(`kzrv solve bad.csv || echo "exit status $?"`).

The commands see the installed tree that scripts/docs.sh made: $PREFIX
(with its bin/ first on PATH, so `kzrv` is the installed command line) and
$KZRV_SOURCE_DIR, the checkout.
"""
import os
import shutil
import subprocess
import tempfile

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


class KzrvRun(Directive):
    has_content = True
    optional_arguments = 20

    def run(self):
        commands = [c for c in self.content if c.strip()]
        here = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                            "examples")
        env = self.state.document.settings.env
        with tempfile.TemporaryDirectory(prefix="kzrv-docs-") as work:
            for name in self.arguments:
                shutil.copy(os.path.join(here, name), work)
                env.note_dependency(os.path.join(here, name))
            script = "set -eo pipefail\n" + "\n".join(commands) + "\n"
            proc = subprocess.run(["bash", "-c", script], cwd=work, env=_environment(),
                                  stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                  timeout=TIMEOUT, text=True)
        if proc.returncode != 0:
            raise self.error("kzrv-run: exit status %d from\n%s\noutput:\n%s"
                             % (proc.returncode, script, proc.stdout))
        text = "\n".join("$ " + c for c in commands) + "\n" + proc.stdout.rstrip("\n")
        block = nodes.literal_block(text, text)
        block["language"] = "console"
        return [block]


def setup(app):
    app.add_directive("kzrv-run", KzrvRun)
    return {"parallel_read_safe": True, "parallel_write_safe": True}
