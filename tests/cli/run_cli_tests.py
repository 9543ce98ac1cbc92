#!/usr/bin/env python3
"""End-to-end runs of the command-line host kzrv through the real binary.

usage: run_cli_tests.py KZRV SOURCE_DIR FAULT_SHIM PEAK_RSS LIBKZRV [--sanitized]

answers.py: equilibria against the independent mpmath tables, formats,
threads byte for byte.  hostile.py: options, bad files, faults (a full
disk, closed descriptors, a failing read, a directory, an empty path), the
files R and pandas write, escaped messages.  streaming.py: output before
the input ends, flat memory over 10^6 rows, bounded threads.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import answers  # noqa: E402
import branches  # noqa: E402
import hostile  # noqa: E402
import maps  # noqa: E402
import streaming  # noqa: E402
from support import Context  # noqa: E402

ctx = Context(sys.argv)
for section in (answers, hostile, branches, maps, streaming):
    section.run_all(ctx)
print(f"{len(ctx.failures)} failure(s)")
for what in ctx.failures:
    print("  " + what)
sys.exit(1 if ctx.failures else 0)
