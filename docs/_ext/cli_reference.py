"""The command line's full reference, as the installed kzrv writes it from
its option table (`kzrv help --rst`):

    .. kzrv-cli-reference::

The page is the program's own words: every command, option, value,
default, column and exit status, so it cannot drift from the code.
"""
import os
import subprocess

from docutils.parsers.rst import Directive
from docutils.statemachine import StringList

from kzrv_run import _environment


class CliReference(Directive):
    has_content = False

    def run(self):
        env = _environment()
        kzrv = os.path.join(env["PREFIX"], "bin", "kzrv")
        text = subprocess.run([kzrv, "help", "--rst"], check=True, capture_output=True, text=True,
                              env=env).stdout
        source = "kzrv help --rst"
        self.state_machine.insert_input(StringList(text.splitlines(), source), source)
        return []


def setup(app):
    app.add_directive("kzrv-cli-reference", CliReference)
    return {"parallel_read_safe": True, "parallel_write_safe": True}
