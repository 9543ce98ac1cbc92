"""kzrv as a stream: output before the input ends, peak memory flat in the
number of rows, and no more threads than cores or pieces of work."""
import csv
import io
import os
import pty
import random
import re
import select
import subprocess
import tempfile
import threading
import time

from support import INT_MAX, repeated_input, standard_lines

# Peak resident memory of kzrv on 10^6 rows (the child's own getrusage):
# under PEAK_BOUND in a plain build (about 6 MB is measured, as for 10^4
# rows).  Under the sanitizers, whose shadow memory adds its own, the rise
# from 10^4 to 10^6 rows stays under RISE_BOUND instead; AddressSanitizer's
# quarantine of freed blocks (256 MB by default, the threads of each block
# among them) is kept small so that it does not pass for growth.
PEAK_BOUND_KB = 16 * 1024
RISE_BOUND_KB = 8 * 1024
SMALL_QUARANTINE = {"ASAN_OPTIONS": "quarantine_size_mb=1:thread_local_quarantine_size_kb=16"}


def output_before_end_of_input(ctx):
    lines = standard_lines(ctx)
    p = subprocess.Popen([ctx.kzrv, "solve", "-"], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    p.stdin.write(("\n".join([lines[0]] + [lines[1]] * 100) + "\n").encode())
    p.stdin.flush()
    # The input stays open; a program that waited for its end would never answer.
    ready, _, _ = select.select([p.stdout], [], [], 300)
    first = os.read(p.stdout.fileno(), 65536) if ready else b""
    p.stdin.close()
    p.stdout.read()
    p.wait()
    ctx.check(first.startswith(b"row,x,") and first.count(b"\n") >= 2 and p.returncode == 0,
              "solve -: rows come out while the input is still open")


def progress(ctx):
    # On a terminal, while the input still comes: the rows done and their
    # rate; never in a pipe, and not with --no-progress.
    lines = standard_lines(ctx)
    for flags, shown in [([], True), (["--no-progress"], False)]:
        master, slave = pty.openpty()
        p = subprocess.Popen([ctx.kzrv, "solve", "-", *flags], stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                             stderr=slave)
        os.close(slave)
        seen = b""
        for _ in range(100):  # rows every 0.1 s until the line shows (a deadlock guard, not a timing)
            p.stdin.write(("\n".join(([lines[0]] if not seen and _ == 0 else []) + [lines[1]] * 64) + "\n").encode())
            p.stdin.flush()
            ready, _r, _x = select.select([master], [], [], 0.1)
            if ready:
                seen += os.read(master, 4096)
            if b"rows/s" in seen or (not shown and _ >= 5):
                break
        p.stdin.close()
        p.wait()
        try:
            while select.select([master], [], [], 0.2)[0]:
                seen += os.read(master, 4096)
        except OSError:
            pass
        os.close(master)
        ok = p.returncode == 0 and ((b"kzrv: " in seen and b" rows, " in seen and b"rows/s" in seen) == shown)
        ctx.check(ok, f"solve - {' '.join(flags)} with standard error a terminal: progress "
                      f"{'shown' if shown else 'not shown'} ({seen[-60:]!r})")


def progress_counts_rows_written(ctx):
    # A file read by a slow reader: kzrv reads blocks ahead of what it
    # writes, and its share done must be that of the rows written, the time
    # left at their mean rate.
    lines = standard_lines(ctx)
    n = 40000
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "sets.csv")
        with open(path, "w") as f:
            f.write("\n".join([lines[0]] + [lines[1]] * n) + "\n")
        size = os.path.getsize(path)
        row_bytes = len(lines[1]) + 1
        master, slave = pty.openpty()
        p = subprocess.Popen([ctx.kzrv, "solve", path, "--threads", "1"], stdout=subprocess.PIPE,
                             stderr=slave)
        os.close(slave)
        seen = b""
        while True:
            chunk = p.stdout.read1(16384) if hasattr(p.stdout, "read1") else p.stdout.read(16384)
            if not chunk:
                break
            ready, _r, _x = select.select([master], [], [], 0.005)
            if ready:
                try:
                    seen += os.read(master, 65536)
                except OSError:
                    break
        p.wait()
        os.close(master)
    shown = [(int(r), int(pc)) for r, pc in re.findall(rb"kzrv: (\d+) rows, [^\r]*?, (\d+)%", seen)]
    header = size - n * row_bytes
    off = [(r, pc) for r, pc in shown if abs(pc - 100.0 * (header + r * row_bytes) / size) > 1.0]
    ctx.check(p.returncode == 0 and len(shown) >= 2 and not off,
              f"solve FILE to a slow reader: the share shown is the rows written ({len(shown)} lines, "
              f"off: {off[:3]})")


def peak_memory_kb(ctx, n, args):
    """Runs kzrv ARGS on n rows fed through a pipe; (status, data rows out, peak KiB)."""
    lines = standard_lines(ctx)
    body = [lines[i].encode() for i in (1, 2, 4, 5, 6)]
    with tempfile.TemporaryDirectory() as tmp:
        report = os.path.join(tmp, "peak")
        p = subprocess.Popen([ctx.peak_rss, report, ctx.kzrv, *args], stdin=subprocess.PIPE,
                             stdout=subprocess.PIPE, env=dict(os.environ, **SMALL_QUARANTINE))

        def feed():
            try:
                p.stdin.write(lines[0].encode() + b"\n")
                chunk = b"\n".join(body[i % len(body)] for i in range(5000)) + b"\n"
                for _ in range(n // 5000):
                    p.stdin.write(chunk)
                p.stdin.close()
            except BrokenPipeError:
                pass

        writer = threading.Thread(target=feed)
        writer.start()
        count = 0
        while True:
            block = p.stdout.read(1 << 16)
            if not block:
                break
            count += block.count(b"\n")
        writer.join()
        p.wait()
        with open(report) as f:
            peak = int(f.read())
    return p.returncode, count - 1, peak


def flat_memory(ctx):
    for command in [["solve", "-", "--threads", "4"], ["check", "-"]]:
        s_small, n_small, small = peak_memory_kb(ctx, 10_000, command)
        s_big, n_big, big = peak_memory_kb(ctx, 1_000_000, command)
        print(f"     {command[0]}: peak {small / 1024:.1f} MB for 10^4 rows, {big / 1024:.1f} MB for 10^6")
        bound_ok = (big - small < RISE_BOUND_KB) if ctx.sanitized else (big < PEAK_BOUND_KB)
        ctx.check(s_small == 0 and s_big == 0 and n_small == 10_000 and n_big == 1_000_000 and bound_ok,
                  f"{command[0]} of 10^6 rows: every row out, peak memory within the bound")


def thread_bound(ctx):
    cores = len(os.sched_getaffinity(0))
    with tempfile.TemporaryDirectory() as tmp:
        log = os.path.join(tmp, "threads")
        env = {"LD_PRELOAD": ctx.shim, "KZRV_SHIM_THREAD_LOG": log, "ASAN_OPTIONS": "verify_asan_link_order=0"}
        for n, command in [(3000, ["solve", "-"]), (3000, ["check", "-"]), (300, ["equilibria", "-", "--grid", "20"]),
                           (3, ["solve", "-"]), (3, ["equilibria", "-"])]:
            status, _, _ = ctx.run(*command, "--threads", str(INT_MAX), stdin=repeated_input(ctx, n), env=env)
            with open(log) as f:
                created, peak = (int(t) for t in f.read().split())
            ctx.check(status == 0 and peak <= min(cores, n),
                      f"{command[0]} of {n} rows --threads INT_MAX: at most {min(cores, n)} threads at once "
                      f"(started {created}, {peak} at once)")


def records_across_reads(ctx):
    # Records are parsed where they were read: quoted labels with line
    # breaks (LF and CRLF), doubled quotes and commas, of lengths that put
    # record ends on every side of the reads and of the blocks, from a file
    # and from a pipe that pauses inside records.  Python's csv module is
    # the oracle, a quoted CRLF read as LF.
    lines = standard_lines(ctx)
    header, values = lines[0], lines[1]
    gen = random.Random(7)
    pieces = ["a", "b,c", 'say ""hi""', "two\r\nlines", "three\nlines", "x" * 300, "\r\n", ""]
    labels = ["".join(gen.choice(pieces) for _ in range(gen.randrange(0, 12))) for _ in range(9000)]
    records = [f'"{label}",{values}' + gen.choice(["\n", "\r\n"]) for label in labels]
    text = ("label," + header + "\r\n" + "".join(records)).encode()
    expected = [label.replace('""', '"').replace("\r\n", "\n") for label in labels]
    oracle = [r[0].replace("\r\n", "\n") for r in csv.reader(io.StringIO(text.decode(), newline=""))][1:]

    def labels_of(out):
        table = list(csv.DictReader(io.StringIO(out.decode(), newline="")))
        return [r["label"] for r in table], [r["row"] for r in table]

    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "labels.csv")
        with open(path, "wb") as f:
            f.write(text)
        status, out, _ = ctx.run("check", path, binary=True)
    got, numbers = labels_of(out)
    ctx.check(status == 0 and oracle == expected and got == expected
              and numbers == [str(i) for i in range(1, len(labels) + 1)],
              f"check of {len(text) >> 20} MB of quoted multi-line labels: each carried exactly, rows numbered")
    p = subprocess.Popen([ctx.kzrv, "check", "-"], stdin=subprocess.PIPE, stdout=subprocess.PIPE)

    def trickle():
        at = 0
        while at < len(text):
            step = gen.randrange(1, 6000)
            p.stdin.write(text[at:at + step])
            p.stdin.flush()
            at += step
            if gen.random() < 0.05:
                time.sleep(0.002)  # the rest of a record comes later
        p.stdin.close()

    writer = threading.Thread(target=trickle)
    writer.start()
    piped = p.stdout.read()
    writer.join()
    p.wait()
    ctx.check(p.returncode == 0 and piped == out, "the same from a pipe that pauses inside records")
    # Bad rows far apart: skipped in their places, or the run stopped at the first.
    bad = [2999, 7000]
    for i in bad:
        records[i] = records[i].replace(f",{values}", "," + values.replace(values.split(",")[0], "abc", 1), 1)
    line = 1 + sum(r.count("\n") for r in records[:bad[0]]) + 1
    first = f"line {line}, column 2 (msa): not a number: 'abc'"
    bad_text = ("label," + header + "\r\n" + "".join(records)).encode()
    status, out, e = ctx.run("check", "-", "--on-error", "skip", stdin=bad_text, binary=True)
    table = list(csv.DictReader(io.StringIO(out.decode(), newline="")))
    ctx.check(status == 3 and len(table) == len(labels) and [i for i, r in enumerate(table) if r["note"]] == bad
              and table[bad[0]]["note"] == first
              and e.decode() == f"kzrv: 2 of {len(labels)} rows skipped; the first: <stdin>, {first}\n",
              "bad rows blocks apart under --on-error skip: each in its place, the first named")
    status, out, e = ctx.run("check", "-", stdin=bad_text, binary=True)
    ctx.check(status == 1 and out.count(b"\n") - sum(label.count("\n") for label in expected[:bad[0]]) == 1 + bad[0]
              and e.decode() == f"kzrv: <stdin>, {first} ({bad[0]} rows were written before it)\n",
              "a bad row after a few blocks under --on-error stop: the rows before it, then its error")


def run_all(ctx):
    records_across_reads(ctx)
    output_before_end_of_input(ctx)
    progress(ctx)
    progress_counts_rows_written(ctx)
    flat_memory(ctx)
    thread_bound(ctx)
