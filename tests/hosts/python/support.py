"""Shared by the Python host tests: the library under test, the export list
and the reference tables.

KZRV_LIBRARY names the built library (CTest sets it); without it the
package's own search applies (the installed-tree run).  A routine marked
"pending" in export/symbols.list is not built yet: tests of it are skipped,
and every other routine must be there.
"""
import os
import re
import shutil
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.normpath(os.path.join(HERE, "..", "..", ".."))
REFERENCE = os.path.join(SOURCE, "tests", "reference")


def pending_routines():
    names = set()
    with open(os.path.join(SOURCE, "export", "symbols.list")) as f:
        for line in f:
            fields = line.split()
            if len(fields) == 3 and fields[2] == "pending":
                names.add(fields[1])
    return names


PENDING = pending_routines()


def requires(*routines):
    """Skips a test while one of its routines is still pending."""
    waiting = sorted(set(routines) & PENDING)
    return unittest.skipIf(bool(waiting), "pending: " + ", ".join(waiting))


def read_inc(name):
    """Rows of a generated .inc table: lists of numbers, or (kind, numbers)
    for rows that start with a quoted kind."""
    rows = []
    number = r"[-+]?(?:\d+\.?\d*(?:[eE][-+]?\d+)?|inf|nan)"
    with open(os.path.join(REFERENCE, name)) as f:
        for line in f:
            m = re.match(r'\s*\{\s*(?:"(\w+)",\s*)?(.*)\},\s*$', line)
            if not m:
                continue
            values = [float(v) for v in re.findall(number, m.group(2))]
            rows.append((m.group(1), values) if m.group(1) else values)
    return rows


def host_values(kind):
    return [v for k, v in read_inc("host_values.inc") if k == kind]


class FreshCopy:
    """A private copy of the library file: loading it maps a new instance
    whose module variables are at their load-time values."""

    def __init__(self, library):
        self.dir = tempfile.mkdtemp(prefix="kzrv-py-")
        self.path = os.path.join(self.dir, os.path.basename(library))
        shutil.copyfile(library, self.path)

    def close(self):
        shutil.rmtree(self.dir, ignore_errors=True)
