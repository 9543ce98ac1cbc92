#!/usr/bin/env python3
"""Runs the examples of a page (README.md, or a page of the site) for one
host, as a reader would.

    run_examples.py PAGE <host> <prefix>

An example is a run of fenced code blocks, each announced by a comment:

    <!-- example HOST file=NAME [checkout=DIR] -->           written to NAME; DIR of
                                                             the checkout copied too
    <!-- example HOST run -->                                run with bash
    <!-- example HOST output -->                             the expected output

The files are written into an empty directory, the run blocks are executed
there with PREFIX set to the installed tree, and their standard output must
equal the output block.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

TAG = re.compile(r"<!--\s*example\s+(\S+)\s+(.*?)\s*-->")


RST_CODE = re.compile(r"^\.\. code(-block)?::")


def blocks(text, host):
    """(kind, options, body) for each tagged block of the host, in order:
    the block after each tag, a Markdown fence or a reStructuredText code
    directive (the tag in a raw html directive before it)."""
    out = []
    lines = text.splitlines()
    i = 0
    while i < len(lines):
        m = TAG.match(lines[i].strip())
        i += 1
        if not m or m.group(1) != host:
            continue
        while i < len(lines) and not (lines[i].startswith("```") or RST_CODE.match(lines[i])):
            i += 1
        body = []
        if i < len(lines) and RST_CODE.match(lines[i]):
            i += 1
            while i < len(lines) and (not lines[i].strip() or lines[i].startswith("   ")):
                body.append(lines[i][3:])
                i += 1
            while body and not body[0].strip():
                body.pop(0)
            while body and not body[-1].strip():
                body.pop()
        else:
            i += 1
            while i < len(lines) and not lines[i].startswith("```"):
                body.append(lines[i])
                i += 1
            i += 1
        opts = dict(o.split("=", 1) if "=" in o else (o, "") for o in m.group(2).split())
        out.append((opts, "\n".join(body) + "\n"))
    return out


def main():
    readme, host, prefix = sys.argv[1:4]
    with open(readme) as f:
        found = blocks(f.read(), host)
    if not found:
        print("no examples for host", host)
        return 1
    env = dict(os.environ, PREFIX=prefix)
    env.pop("KZRV_LIBRARY", None)
    output, expected = "", None
    with tempfile.TemporaryDirectory(prefix="kzrv-readme-") as work:
        for opts, body in found:
            if "checkout" in opts:
                # A directory of the checkout, as a reader at its root sees it
                # (without the products of earlier builds).
                tree = opts["checkout"]
                checkout = os.environ.get("KZRV_SOURCE_DIR") or os.path.dirname(os.path.abspath(readme))
                shutil.copytree(os.path.join(checkout, tree),
                                os.path.join(work, tree),
                                ignore=shutil.ignore_patterns("build", "*.egg-info",
                                                              "__pycache__", "*.so"))
            if "file" in opts:
                with open(os.path.join(work, opts["file"]), "w") as f:
                    f.write(body)
            elif "run" in opts:
                print("$", body.strip().replace("\n", "\n$ "))
                run = subprocess.run(["bash", "-euo", "pipefail", "-c", body], cwd=work, env=env,
                                     stdout=subprocess.PIPE, universal_newlines=True)
                sys.stdout.write(run.stdout)
                if run.returncode:
                    print("example failed with status", run.returncode)
                    return 1
                output += run.stdout
            elif "output" in opts:
                expected = body
    if expected is None:
        print("the example has no output block")
        return 1
    # Build tools may talk; the example's own output is its last lines.
    got = output.rstrip("\n").splitlines()[-len(expected.rstrip("\n").splitlines()):]
    if [l.rstrip() for l in got] != [l.rstrip() for l in expected.rstrip("\n").splitlines()]:
        print("output differs from %s; expected:\n%s" % (os.path.basename(readme), expected))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
