"""kzrv under hostile files, options and faults: every failure reported
with its cause and exit status, nothing lost, nothing left looking complete."""
import csv
import glob
import io
import json
import os
import pty
import re
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from support import QUANTITIES, csv_text, reference_sets, repeated_input, rows

COMMANDS = ["solve", "check", "equilibria", "residual"]


def options(ctx):
    std = ctx.fixture("standard.csv")
    cases = [
        (["solve", std, "--threads", "-1"], "--threads: threads must be >= 0"),
        (["solve", std, "--threads", "abc"], "--threads 'abc': not a whole number"),
        (["check", std, "--threads", "1.5"], "--threads '1.5': not a whole number"),
        (["equilibria", std, "--row", "0"], "--row 0: rows are numbered from 1"),
        (["equilibria", std, "--row", "-1"], "--row -1: rows are numbered from 1"),
        (["residual", std, "--row", "x"], "--row 'x': not a whole number"),
        (["equilibria", std, "--grid", "0"], "--grid: grid must be >= 1"),
        (["equilibria", std, "--grid", "99999999999999999999"], "--grid 99999999999999999999: too large"),
        (["residual", std, "--points", "1"], "--points 1: from 2 to 1000000"),
        (["equilibria", std, "--tol", "inf"], "--tol: tol must be a finite number >= 0"),
        (["check", std, "--threads", "99999999999"], "--threads 99999999999: too large"),
        (["solve", std, "--progress", "--no-progress"], "give --progress or --no-progress, not both"),
        (["solve", std, "--tol", "abc"], "--tol 'abc': not a number"),
        # Option numbers are read as the input's fields are: no hexadecimal.
        (["solve", std, "--tol", "0x1p-30"], "--tol '0x1p-30': not a number"),
        (["branches", std, "--quantity", "msa", "--start", "0x10", "--stop", "20"], "--start '0x10': not a number"),
        (["solve", std, "--format", "xml"], "--format 'xml': csv or json"),
        (["check", std, "--on-error", "ignore"], "--on-error 'ignore': stop or skip"),
        (["solve", std, "--method", "fast"], "--method: method must be legacy or refined"),
        (["solve", std, "--select", "nearest"], "--select: select must be lowest, highest, follow or bracket"),
        (["solve", std, "--select", "follow"], "has no column start_msa"),
        (["equilibria", std, "--select", "lowest"], "--select"),
        (["solve", ""], "the input file name is empty"),
        (["solve", std, "--example"], "give a FILE or --example, not both"),
        (["check", std, "-o", ""], "the output file name (-o) is empty"),
        (["foo"], "unknown command 'foo' (the commands are solve, equilibria, check, residual, branches, map, help)"),
        (["\x1b[2Jx"], "unknown command '\\x1b[2Jx'"),
        ([], "a command is required"),
        # An option the command does not take is named, not the file before it.
        (["solve", std, "--tolerance", "1e-8"], "'--tolerance': not an option of solve (see 'kzrv help solve')"),
        (["check", std, "--tol=1e-8"], "'--tol': not an option of check"),
        (["residual", std, "--grid", "10"], "'--grid': not an option of residual"),
        (["solve", std, "--frobnicate"], "--frobnicate"),
        (["help", "nope"], "help: unknown command 'nope'"),
    ]
    for args, message in cases:
        status, o, e = ctx.run(*args)
        ctx.check(status == 2 and o == "" and e.startswith("kzrv: ") and message in e
                  and "\x1b" not in e and e.count("\n") == 1,
                  f"kzrv {' '.join(a.encode('unicode_escape').decode() for a in args)}: status 2, '{message}'")
    # The tolerances the library accepts and refuses, in its words.
    for text, value in [("-1", -1.0), ("NaN", float("nan")), ("0", 0.0), ("1e-10", 1e-10), ("1", 1.0)]:
        words = ctx.options_problem(tol=value)
        for command in ["solve", "equilibria"]:
            status, o, e = ctx.run(command, std, "--tol", text)
            if words is None:
                ok = status == 0 and e == "" and len(rows(o)) >= 8
            else:
                ok = status == 2 and o == "" and e == f"kzrv: --tol: {words}\n"
            ctx.check(ok and (words is None) == (value >= 0),
                      f"{command} --tol {text}: {'accepted' if words is None else 'refused: ' + words}")
    status, out, _ = ctx.run("--version")
    ctx.check(status == 0 and re.fullmatch(r"kzrv \d+\.\d+\.\d+ \(libkzrv \d+\.\d+\.\d+\)\n", out) is not None,
              "kzrv --version")
    for args in [["help"], ["--help"], ["help", "solve"], ["solve", "--help"]]:
        status, out, _ = ctx.run(*args)
        ctx.check(status == 0 and ("--threads" in out if "solve" in args else "equilibria" in out),
                  f"kzrv {' '.join(args)}: the help")
    # Each value's kind and its default, the defaults the library's.
    status, out, _ = ctx.run("help", "solve")
    ctx.check(status == 0 and "--tol FLOAT" in out and "(default 1e-10)" in out and "--threads INT" in out
              and "--method legacy|refined" in out and "(default refined)" in out and "--format csv|json" in out
              and "--select lowest|highest|follow|bracket" in out and "(default lowest)" in out
              and "(default csv)" in out and "TEXT" not in out, "kzrv help solve: each value's kind and default")
    status, out, _ = ctx.run("help", "equilibria")
    ctx.check(status == 0 and "--grid INT" in out and "(default 1000)" in out, "kzrv help equilibria: --grid INT")
    # The manual page: its sections, and under each command every option its
    # help lists; roff that man renders without a warning.
    status, page, _ = ctx.run("help", "--man")
    sections = re.findall(r"^\.SH (.*)$", page, re.M)
    ctx.check(status == 0 and sections == ["NAME", "SYNOPSIS", "DESCRIPTION", "INPUT", "OUTPUT COLUMNS",
                                           "EXIT STATUS", "EXAMPLES", "SEE ALSO"], f"kzrv help --man: {sections}")
    parts = dict(re.findall(r"^\.SS kzrv (\w+)\n(.*?)(?=^\.S[SH] )", page, re.M | re.S))
    for command in ["solve", "equilibria", "check", "residual", "branches", "map"]:
        _, help_text, _ = ctx.run("help", command)
        listed = set(re.findall(r"(?<![\w-])--[a-z][a-z-]*", help_text)) - {"--help"}
        shown = set(o.replace("\\-", "-") for o in re.findall(r"^\.B (?:\\-o, )?(\\-\\-[a-z\\-]*[a-z])",
                                                             parts.get(command, ""), re.M))
        ctx.check(bool(listed) and listed <= shown, f"kzrv help --man: every option of {command} "
                                                    f"(missing {sorted(listed - shown)})")
    ctx.check(all(name in page for name in ("`sign_change`", "`roots_missed`", "`x_lower`", "`first_point`",
                                            "`next_branch`", "`dr_dx`")), "kzrv help --man: the output columns")
    if shutil.which("groff"):
        run = subprocess.run(["groff", "-man", "-Tutf8", "-ww", "-z"], input=page, capture_output=True, text=True)
        ctx.check(run.returncode == 0 and run.stderr == "", f"kzrv help --man: groff says {run.stderr[:200]!r}")
    status, text, _ = ctx.run("help", "--rst")
    ctx.check(status == 0 and text.startswith("Command-line reference\n") and "--start FLOAT" in text
              and "Exit status\n" in text, "kzrv help --rst: the site's reference page")
    # Standard input a terminal, no FILE: an error, not the example.
    master, slave = pty.openpty()
    p = subprocess.run([ctx.kzrv, "solve"], stdin=slave, capture_output=True, text=True, timeout=60)
    os.close(slave)
    os.close(master)
    ctx.check(p.returncode == 2 and p.stdout == "" and "--example" in p.stderr,
              "solve with a terminal on standard input and no FILE: asks for input")


def bad_inputs(ctx):
    # (fixture, message after "FILE, ", good rows before the bad one)
    cases = [
        ("missing_column.csv", "line 1: missing column 'svaa'", None),
        ("duplicated_column.csv", "line 1, column 15: duplicated column 'mva' (also column 2)", None),
        ("unknown_column.csv", "line 1: missing column 'svwb' (column 14 is 'svwB')", None),
        ("non_numeric.csv", "line 3, column 4 (mwa): not a number: 'abc'", 1),
        ("two_numbers.csv", "line 2, column 10 (mcb): not a number: '0.5 0.2'", 0),
        ("ragged_short.csv", "line 3: 13 fields, but the header names 14 columns", 1),
        ("ragged_long.csv", "line 2: 15 fields, but the header names 14 columns", 0),
        ("empty.csv", "no header line", None),
        ("comments_only.csv", "no header line", None),
        ("utf16le.csv", "the input is UTF-16 (little-endian); convert it to UTF-8 (iconv -f UTF-16LE -t UTF-8)", None),
        ("utf16be.csv", "the input is UTF-16 (big-endian); convert it to UTF-8 (iconv -f UTF-16BE -t UTF-8)", None),
        ("utf16le_bom.csv", "the input is UTF-16 (little-endian); convert it to UTF-8 (iconv -f UTF-16LE -t UTF-8)", None),
        ("utf16be_bom.csv", "the input is UTF-16 (big-endian); convert it to UTF-8 (iconv -f UTF-16BE -t UTF-8)", None),
        ("utf16le_blank.csv", "the input is UTF-16 (little-endian); convert it to UTF-8 (iconv -f UTF-16LE -t UTF-8)", None),
        ("utf16be_blank.csv", "the input is UTF-16 (big-endian); convert it to UTF-8 (iconv -f UTF-16BE -t UTF-8)", None),
        ("utf32le.csv", "the input is UTF-32 (little-endian); convert it to UTF-8 (iconv -f UTF-32LE -t UTF-8)", None),
        ("utf32le_bom.csv", "the input is UTF-32 (little-endian); convert it to UTF-8 (iconv -f UTF-32LE -t UTF-8)", None),
        ("utf32be_bom.csv", "the input is UTF-32 (big-endian); convert it to UTF-8 (iconv -f UTF-32BE -t UTF-8)", None),
    ]
    with tempfile.TemporaryDirectory() as tmp:
        target = os.path.join(tmp, "out.csv")
        for name, message, before in cases:
            path = ctx.fixture(name)
            sep = ", " if message.startswith("line ") else ": "
            for command in ["solve", "check", "equilibria"]:
                status, o, e = ctx.run(command, path)
                wrote = len(o.splitlines()) - 1 if o else 0
                expect = f"kzrv: {path}{sep}{message}"
                if before is not None:
                    expect += f" ({before} row{'' if before == 1 else 's'} {'was' if before == 1 else 'were'} written before it)"
                ok = status == 1 and e == expect + "\n"
                ok = ok and (o == "" if before is None else wrote >= before and o.endswith("\n"))
                ctx.check(ok, f"{command} {name}: status 1, '{e.strip()}'")
            # The conversion the message gives reads the file.
            conversion = re.search(r"\((iconv -f \S+ -t UTF-8)\)$", message)
            if conversion:
                status, o, e = ctx.shell(conversion.group(1) + ' "$1" | "$K" check', path)
                ctx.check(status == 0 and e == "" and o.startswith("row,code,"),
                          f"{name}: {conversion.group(1)} gives a file kzrv reads")
            # With -o FILE nothing is left behind, an older file untouched.
            with open(target, "w") as f:
                f.write("older\n")
            status, o, e = ctx.run("solve", path, "-o", target)
            with open(target) as f:
                kept = f.read() == "older\n"
            ctx.check(status == 1 and o == "" and kept and os.listdir(tmp) == ["out.csv"]
                      and (before is None or f"({target} was not written)" in e),
                      f"solve {name} -o FILE: status 1, the file as it was, no temporary file")
    status, o, e = ctx.run("solve", ctx.fixture("header_only.csv"))
    ctx.check(status == 0 and o.count("\n") == 1 and o.startswith("row,x,"), "header only: the header, no rows")
    status, _, e = ctx.run("solve", ctx.fixture("no_such_file.csv"))
    ctx.check(status == 1 and e == f"kzrv: cannot open {ctx.fixture('no_such_file.csv')}: No such file or directory\n",
              "a missing file: cannot open, with the reason")


def missing_values(ctx):
    # A missing value (empty, NA, NaN, an infinity, a number beyond the
    # doubles' range) is a value: its set gets code -9, written in its place,
    # status 0, in every command.  1e-400 reads as 0 and 4e-320 as itself.
    meaning = "a value is not a finite number"
    cases = [("empty_field.csv", [1]), ("non_finite_nan.csv", [1]), ("non_finite_inf.csv", [1]),
             ("non_finite_overflow.csv", [3]), ("missing_values.csv", [2, 3, 4, 5, 8, 10])]
    for name, invalid in cases:
        path = ctx.fixture(name)
        for command in ["solve", "equilibria", "check"]:
            status, o, e = ctx.run(command, path)
            table = rows(o)
            bad = [int(r["row"]) for r in table if r["code"] == "-9"]
            ok = status == 0 and e == "" and bad == invalid and all(
                r["meaning"] == meaning and r.get("status", "invalid") == "invalid" and r.get("x", "") == ""
                for r in table if r["code"] == "-9")
            ctx.check(ok and all(r["code"] == "1" for r in table if int(r["row"]) not in invalid),
                      f"{command} {name}: rows {invalid} code -9 in their place, status 0")
    status, o, _ = ctx.run("solve", ctx.fixture("missing_values.csv"), "--format", "json")
    objects = [json.loads(line) for line in o.splitlines()]
    ctx.check(status == 0 and objects[1]["x"] is None and objects[1]["code"] == -9
              and objects[1]["status"] == "invalid" and objects[5]["x"] == objects[0]["x"]
              and objects[6]["code"] == 1 and objects[8]["x"] == objects[0]["x"],
              "solve missing_values.csv --format json: null x, code -9; 1e-400 reads as 0, +0.1 as 0.1")


def not_numbers(ctx):
    # Text that is not a number at all is a bad field, for --on-error.
    header = ",".join(QUANTITIES)
    rest = "0.2,0.0,0.3,1.0,0.5,0.3,0.2,1.0,0.0,1.0,1.0,1.0,0.0"
    for field, shown in [("abc", "'abc'"), ('"1,5"', "'1,5'"), ("\f0.1", "'\\x0c0.1'"),
                         ("0.1\v", "'0.1\\x0b'"), ("0x1p-3", "'0x1p-3'"), ("+-0.1", "'+-0.1'"),
                         ("--0.1", "'--0.1'"), ("#N/A", "'#N/A'"), ("N A", "'N A'")]:
        text = header + "\n" + field + "," + rest + "\n"
        status, o, e = ctx.run("check", "-", stdin=text)
        ctx.check(status == 1 and e == f"kzrv: <stdin>, line 2, column 1 (msa): not a number: {shown} "
                                       "(0 rows were written before it)\n",
                  f"check of msa = {field!r}: a bad field ({e.strip()})")
        status, o, e = ctx.run("solve", "-", "--on-error", "skip", stdin=text)
        ctx.check(status == 3 and rows(o)[0]["x"] == "" and rows(o)[0]["code"] == ""
                  and "not a number" in rows(o)[0]["note"], f"solve --on-error skip of msa = {field!r}: a note")


def faults(ctx):
    text_1000 = repeated_input(ctx, 1000)
    with tempfile.TemporaryDirectory() as tmp:
        data = os.path.join(tmp, "r.csv")
        with open(data, "w") as f:
            f.write(text_1000)
        for command in ["check", "solve", "equilibria"]:
            extra = ["--grid", "20"] if command == "equilibria" else []
            status, _, e = ctx.shell('"$K" "$@" >/dev/full', command, data, *extra)
            ctx.check(status == 1 and e == "kzrv: cannot write the output: No space left on device\n",
                      f"{command} >/dev/full: status 1, no space left")
            status, _, e = ctx.shell('"$K" "$@" >&-', command, data, *extra)
            ctx.check(status == 1 and e == "kzrv: cannot write the output: Bad file descriptor\n",
                      f"{command} >&- (closed): status 1, bad file descriptor")
        status, o, _ = ctx.shell('"$K" "$@" 2>/dev/full', "check", data)
        ctx.check(status == 0 and len(rows(o)) == 1000, "check 2>/dev/full: the output complete, status 0")
        status, o, _ = ctx.shell('"$K" "$@" 2>&-', "check", ctx.fixture("non_numeric.csv"))
        ctx.check(status == 1, "a bad row with standard error closed: status 1 still")
        status, o, e = ctx.shell('"$K" "$@" <&-', "check")
        ctx.check(status == 1 and e == "kzrv: cannot read <stdin>: Bad file descriptor\n",
                  "check <&- (closed standard input): cannot read it")
        status, o, e = ctx.run("solve", tmp)
        ctx.check(status == 1 and o == "" and e == f"kzrv: {tmp} is a directory\n", "solve DIR: is a directory")
        status, o, e = ctx.run("solve", data, "-o", tmp)
        ctx.check(status == 1 and e == f"kzrv: {tmp} is a directory\n", "solve -o DIR: is a directory")
        # The output is the input, by any path to it: refused before anything is written.
        os.symlink(data, os.path.join(tmp, "link.csv"))
        os.link(data, os.path.join(tmp, "hard.csv"))
        for out, given in [(data, data), (os.path.join(tmp, ".", "r.csv"), data),
                           (os.path.join(tmp, "link.csv"), data), (os.path.join(tmp, "hard.csv"), data),
                           (os.path.join(tmp, "hard.csv"), "<stdin>")]:
            if given == "<stdin>":
                status, o, e = ctx.shell('"$K" solve - -o "$1" < "$2"', out, data)
            else:
                status, o, e = ctx.run("solve", given, "-o", out)
            with open(data) as f:
                kept = f.read() == text_1000
            ctx.check(status == 2 and o == "" and kept and sorted(os.listdir(tmp)) == ["hard.csv", "link.csv", "r.csv"]
                      and e == f"kzrv: the output {out} is the input {given} (the same file): "
                               "write the results to another file\n",
                      f"solve {given} -o {os.path.basename(out)}, the same file: status 2, both named, the input kept")
        os.remove(os.path.join(tmp, "link.csv"))
        os.remove(os.path.join(tmp, "hard.csv"))

        # A read that fails (EIO) after 2000 bytes.
        env = {"LD_PRELOAD": ctx.shim, "KZRV_SHIM_READ_LIMIT": "2000", "ASAN_OPTIONS": "verify_asan_link_order=0"}
        for command in ["check", "solve"]:
            status, o, e = ctx.run(command, data, env=env)
            m = re.fullmatch(f"kzrv: cannot read {re.escape(data)}: Input/output error "
                             r"\((\d+) rows? (?:was|were) written before it\)\n", e)
            ctx.check(status == 1 and m is not None and len(rows(o)) == int(m.group(1)),
                      f"{command} with a read error after 2000 bytes: cannot read, status 1, the rows out counted")

        # Standard output that fills (a file size limit, SIGXFSZ at its
        # default as a shell leaves it): the message says how many rows are
        # there, and they are whole.
        def limited(limit):
            def pre():
                resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
                signal.signal(signal.SIGXFSZ, signal.SIG_DFL)
            return pre
        partial = os.path.join(tmp, "partial.csv")
        with open(partial, "w") as out:
            p = subprocess.run([ctx.kzrv, "solve", data], stdout=out, stderr=subprocess.PIPE, text=True,
                               preexec_fn=limited(100000), timeout=600)
        with open(partial) as f:
            got = f.read()
        m = re.fullmatch(r"kzrv: cannot write the output: File too large \((\d+) rows were written before it\)\n",
                         p.stderr)
        ctx.check(p.returncode == 1 and m is not None and got.count("\n") >= int(m.group(1)) + 1
                  and len(rows(got[:got.rfind("\n") + 1])) >= int(m.group(1)),
                  f"solve to a full file on standard output: {p.stderr.strip()}")
        target = os.path.join(tmp, "sub", "result.csv")
        os.mkdir(os.path.dirname(target))
        p = subprocess.run([ctx.kzrv, "solve", data, "-o", target], capture_output=True, text=True,
                           preexec_fn=limited(100000), timeout=600)
        ctx.check(p.returncode == 1 and "File too large" in p.stderr and os.listdir(os.path.dirname(target)) == [],
                  "solve -o FILE that cannot be completed: status 1, no file, no temporary file")
        # The same through a shell's ulimit, into -o FILE.
        p = subprocess.run(["bash", "-c", 'ulimit -f 100; exec "$0" solve "$1" -o "$2"', ctx.kzrv, data, target],
                           capture_output=True, text=True, timeout=600,
                           preexec_fn=lambda: signal.signal(signal.SIGXFSZ, signal.SIG_DFL))
        ctx.check(p.returncode == 1 and p.stderr == f"kzrv: cannot write {target}: File too large\n"
                  and os.listdir(os.path.dirname(target)) == [],
                  f"bash -c 'ulimit -f 100; kzrv solve big.csv -o d/out.csv': status 1, File too large, "
                  f"no temporary file ({p.returncode})")
        status, o, e = ctx.run("solve", data, "-o", target)
        with open(target) as f:
            written = f.read()
        ctx.check(status == 0 and o == "" and written == ctx.run("solve", data)[1],
                  "solve -o FILE: the file holds what standard output gets")
        # Ended by a signal while the input is still open: no file, no temporary file.
        # Each signal at its default action, as a foreground shell leaves it (a
        # shell's background job inherits SIGINT ignored, which kzrv keeps).
        lines = text_1000.splitlines()
        for sig in [signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGPIPE, signal.SIGALRM, signal.SIGUSR1]:
            p = subprocess.Popen([ctx.kzrv, "solve", "-", "-o", target], stdin=subprocess.PIPE,
                                 stderr=subprocess.PIPE, preexec_fn=lambda s=sig: signal.signal(s, signal.SIG_DFL))
            p.stdin.write(("\n".join(lines[:50]) + "\n").encode())
            p.stdin.flush()
            for _ in range(600):  # until the temporary file exists (a deadlock guard, not a timing)
                if os.listdir(os.path.dirname(target)) != ["result.csv"] or p.poll() is not None:
                    break
                time.sleep(0.05)
            had_temp = any(n.startswith(".result.csv.") for n in os.listdir(os.path.dirname(target)))
            p.send_signal(sig)
            p.wait()
            p.stdin.close()
            ctx.check(had_temp and p.returncode == -sig and os.listdir(os.path.dirname(target)) == ["result.csv"]
                      and open(target).read() == written,
                      f"solve -o FILE ended by {signal.Signals(sig).name}: the temporary file removed, FILE as it was")
        # A reader that goes away: kzrv ends quietly by SIGPIPE, as a shell pipeline expects.
        status, o, e = ctx.shell('"$K" "$@" | head -n 2', "solve", data)
        ctx.check(status == 0 and e == "" and len(o.splitlines()) == 2, "kzrv solve ... | head -n 2: quiet")
        # A device or pipe is written in place, never replaced.
        status, _, e = ctx.run("check", data, "-o", "/dev/full")
        ctx.check(status == 1 and e == "kzrv: cannot write /dev/full: No space left on device\n"
                  and os.path.exists("/dev/full") and not os.path.isfile("/dev/full"),
                  "check -o /dev/full: no space left, the device left alone")


def files_users_have(ctx):
    reference = reference_sets(ctx.source)
    n = len(reference)
    with tempfile.TemporaryDirectory() as tmp:
        # R: write.csv quotes the header and text; an id column and an NA.
        src = os.path.join(tmp, "sets.csv")
        with open(src, "w") as f:
            f.write(csv_text(["id"] + QUANTITIES, [[f"set {i + 1}"] + v for i, (v, *_r) in enumerate(reference)]))
        r_plain, r_names = os.path.join(tmp, "r.csv"), os.path.join(tmp, "r_names.csv")
        script = (f"df <- read.csv('{src}', stringsAsFactors = FALSE); df$msa[3] <- NA; "
                  f"df <- df[, c(2:8, 1, 9:15)]; "
                  f"write.csv(df, '{r_plain}', row.names = FALSE); write.csv(df, '{r_names}')")
        p = subprocess.run(["Rscript", "-e", script], capture_output=True, text=True, timeout=300)
        ctx.check(p.returncode == 0, f"R wrote its files ({p.stderr.strip()[:200]})")
        if p.returncode == 0:
            for path, lead in [(r_plain, ["id", "row"]), (r_names, ["", "id", "row"])]:
                good = [i for i in range(n) if i != 2]
                for mode in ["stop", "skip"]:
                    status, out, e = ctx.run("solve", path, "--on-error", mode)
                    table = rows(out)
                    header = out.splitlines()[0].split(",")
                    ok = (status == 0 and e == "" and header[:len(lead)] == lead and len(table) == n
                          and [r["id"] for r in table] == [f"set {i + 1}" for i in range(n)]
                          and all(abs(float(table[i]["x"]) - reference[i][1]) < 5e-7 for i in good)
                          and table[2]["x"] == "" and table[2]["code"] == "-9" and table[2]["status"] == "invalid"
                          and ("note" in header) == (mode == "skip"))
                    ctx.check(ok, f"solve {os.path.basename(path)} (R's write.csv) --on-error {mode}: ids carried "
                                  f"first, the NA set code -9 in its place, status 0")
        # pandas: to_csv writes its index as an unnamed first column.
        pd_path = os.path.join(tmp, "pandas.csv")
        script = (f"import pandas as pd\ndf = pd.read_csv({src!r})\n"
                  f"df.to_csv({pd_path!r})\n")
        interpreter = None
        for candidate in [sys.executable, "/usr/bin/python3"]:
            if subprocess.run([candidate, "-c", "import pandas"], capture_output=True).returncode == 0:
                interpreter = candidate
                break
        if interpreter is None:
            print("skip pandas' to_csv: pandas cannot be imported (Debian: python3-pandas)")
        else:
            p = subprocess.run([interpreter, "-c", script], capture_output=True, text=True, timeout=300)
            status, out, e = ctx.run("solve", pd_path, "--format", "json")
            objects = [json.loads(line) for line in out.splitlines()] if status == 0 else []
            ctx.check(p.returncode == 0 and status == 0 and len(objects) == n
                      and [o[""] for o in objects] == [str(i) for i in range(n)]
                      and all(abs(objects[i]["x"] - reference[i][1]) < 5e-7 for i in range(n)),
                      "solve pandas' to_csv --format json: the index column carried under \"\", answers agree")

        # RFC 4180 by hand: BOM, CRLF, a quoted header, doubled quotes, a
        # line break inside a carried field, a comment, '#N/A' as data.
        vals = [",".join(repr(x) for x in v) for v, *_r in reference[:3]]
        text = ("\ufeff\"name\"," + ",".join(f'"{q}"' for q in QUANTITIES) + "\r\n"
                + "# a comment, with \"an open quote\r\n"
                + f"\"say \"\"hi\"\"\",{vals[0]}\r\n"
                + f"#N/A,{vals[1]}\r\n"
                + f"\"two\nlines, a comma\",{vals[2]}\r\n")
        path = os.path.join(tmp, "rfc.csv")
        with open(path, "w", newline="") as f:
            f.write(text)
        status, out, e = ctx.run("solve", path, "--on-error", "skip")
        table = list(csv.DictReader(io.StringIO(out, newline="")))
        ctx.check(status == 0 and [r["name"] for r in table] == ['say "hi"', "#N/A", "two\nlines, a comma"]
                  and all(abs(float(r["x"]) - ref[1]) < 5e-7 for r, ref in zip(table, reference)),
                  "solve of a BOM, CRLF, quoted, multi-line file: names carried exactly, answers agree")
        swapped = os.path.join(tmp, "na.csv")
        with open(swapped, "w", newline="") as f:
            f.write(("\ufeff" + ",".join(QUANTITIES) + "\n# note\n" + f"{vals[0]}\n"
                     + "#N/A," + ",".join(repr(x) for x in reference[1][0][1:]) + "\n" + f"{vals[2]}\n"))
        status, out, e = ctx.run("check", swapped)
        ctx.check(status == 1 and "line 4, column 1 (msa): not a number: '#N/A'" in e and len(rows(out)) == 1,
                  "a data row starting '#N/A': a bad field named with its line, not a dropped comment")
        # A spreadsheet's trailing empty columns: carried, unnamed, as they are.
        sheet = ",".join(QUANTITIES) + ",,\n" + vals[0] + ",,\n"
        status, out, _ = ctx.run("check", "-", stdin=sheet)
        ctx.check(status == 0 and out == ",,row,code,meaning\n,,1,1,admissible\n",
                  "trailing empty columns (a spreadsheet's): carried, unnamed")
        status, out, e = ctx.run("check", "-", "--format", "json", stdin=sheet)
        ctx.check(status == 1 and out == "" and "column 16: duplicated column '' (also column 15)" in e,
                  "trailing empty columns in JSON: two keys alike, refused by name")
        status, out, e = ctx.run("check", swapped, "--on-error", "skip")
        ctx.check(status == 3 and [r["row"] for r in rows(out)] == ["1", "2", "3"]
                  and rows(out)[1]["code"] == "" and "'#N/A'" in rows(out)[1]["note"],
                  "check --on-error skip: the '#N/A' row in its place, later rows not shifted")


def escaping(ctx):
    header = ",".join(QUANTITIES)
    rest = ",0.2,0,0.3,1,0.5,0.3,0.2,1,0,1,1,1,0"
    hostile = "\x1b]0;owned\x07\x1b[31m\x00" + "9" * 500_000
    status, _, e = ctx.run("check", "-", stdin=(header + "\n" + hostile + rest + "\n").encode(), binary=True)
    ctx.check(status == 1 and b"\x1b" not in e and b"\x00" not in e and b"\x07" not in e and len(e) < 300
              and b"not a number: '\\x1b]0;owned\\x07" in e and b"(500016 bytes)" in e,
              f"a 500 kB field of control bytes: shown escaped and cut ({len(e)} bytes of message)")
    status, _, e = ctx.run("check", "-", stdin=(header + "\n" + "9" * 10_000_000 + rest + "\n").encode(), binary=True)
    ctx.check(status == 1 and b"line longer than 1048576 bytes" in e and len(e) < 300,
              "a 10 MB line: refused at the line bound, not echoed")
    status, _, e = ctx.run("check", "-", stdin=header + "\n\"" + ("x" * 100 + "\n") * 20000)
    ctx.check(status == 1 and "line 2: a quoted field longer than 1048576 bytes (is a quote not closed?)" in e,
              "an unclosed quote: stops at the record bound with a message")


def record_faults(ctx):
    header = ",".join(QUANTITIES)
    vals = ",".join(repr(x) for x in reference_sets(ctx.source)[0][0])
    # A row whose first field starts with '#' and that holds a quoted line
    # break is a row, not a comment followed by a bogus row.
    text = "name,label," + header + "\n" + f'#a,"two\nlines",{vals}\n' + f"b,one,{vals}\n"
    status, out, e = ctx.run("solve", "-", stdin=text)
    table = list(csv.DictReader(io.StringIO(out, newline="")))
    ctx.check(status == 0 and e == "" and [(r["name"], r["label"], r["row"], r["code"]) for r in table]
              == [("#a", "two\nlines", "1", "1"), ("b", "one", "2", "1")],
              "a '#' row with a quoted line break: one row, not a comment and a bogus row")
    # A header of 200,000 columns that are not the quantities: a short message.
    wide = ",".join(["MSA"] * 200_000) + "\n" + ",".join(["1"] * 200_000) + "\n"
    status, out, e = ctx.run("check", "-", stdin=wide)
    ctx.check(status == 1 and out == "" and e.startswith("kzrv: <stdin>, line 1: missing column 'msa' (column 1 is 'MSA')")
              and len(e) < 400, f"a header of 200,000 columns named MSA: one short message ({len(e)} bytes)")
    # A line over 1 MiB: its line named; under skip it is a row of its own and the run goes on.
    long_line = "9" * (1 << 20) + "," + vals.split(",", 1)[1]
    text = header + "\n" + vals + "\n" + long_line + "\n" + vals + "\n"
    status, out, e = ctx.run("solve", "-", stdin=text)
    ctx.check(status == 1 and e == "kzrv: <stdin>, line 3: a line longer than 1048576 bytes (1 row was written before it)\n",
              "a line over 1 MiB: ends the run with its line")
    status, out, e = ctx.run("solve", "-", "--on-error", "skip", stdin=text)
    table = rows(out)
    ctx.check(status == 3 and [r["row"] for r in table] == ["1", "2", "3"] and table[1]["x"] == ""
              and table[1]["note"] == "line 3: a line longer than 1048576 bytes" and table[2]["code"] == "1"
              and "1 of 3 rows skipped" in e, "a line over 1 MiB under --on-error skip: skipped in its place")
    # A 1 MiB line of empty fields: refused with its count, in bounded memory.
    with tempfile.TemporaryDirectory() as tmp:
        path, report = os.path.join(tmp, "commas.csv"), os.path.join(tmp, "peak")
        with open(path, "w") as f:
            f.write(header + "\n" + vals + "\n" + "," * ((1 << 20) - 1) + "\n")
        p = subprocess.run([ctx.peak_rss, report, ctx.kzrv, "check", path], capture_output=True, text=True,
                           timeout=300)
        with open(report) as f:
            peak = int(f.read())
        bound = 256 * 1024 if ctx.sanitized else 48 * 1024
        ctx.check(p.returncode == 1 and p.stderr.endswith("line 3: 1048576 fields, but the header names 14 columns "
                                                          "(1 row was written before it)\n") and peak < bound,
                  f"a 1 MiB line of empty fields: refused, peak {peak / 1024:.0f} MB")


def extreme_sets(ctx):
    # Every mean, threshold and variance at DBL_MAX, the correlation terms 0:
    # the standardised quantities are 0, and x* = 3/5 in closed form
    # (tests/hostile_inputs/hostile_model_test.cpp derives it).
    big = "1.7976931348623157e308"
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "max.csv")
        with open(path, "w") as f:
            f.write(",".join(QUANTITIES) + "\n" + ",".join([big] * 5 + ["0"] * 3 + [big] * 5 + ["0"]) + "\n")
        for method, err in [("legacy", 1e-7), ("refined", 1e-15)]:
            status, out, e = ctx.run("solve", path, "--method", method, "--select", "bracket")
            table = rows(out)
            ctx.check(status == 0 and len(table) == 1 and table[0]["status"] == "root"
                      and abs(float(table[0]["x"]) - 0.6) <= err,
                      f"solve --method {method} --select bracket of a set at DBL_MAX: x* = 0.6, a root")
            # lowest: the same root; the float interval filter does not
            # enclose r at this scale, so the row may not vouch for it.
            status, out, e = ctx.run("solve", path, "--method", method)
            table = rows(out)
            ctx.check(status == 0 and len(table) == 1
                      and table[0]["status"] in ("root", "unestablished")
                      and abs(float(table[0]["x"]) - 0.6) <= err,
                      f"solve --method {method} of a set at DBL_MAX: x* = 0.6, its lowest")
    # At the loosest accepted tolerance a simple root of a continuous
    # residual is a root, not a jump.
    status, out, e = ctx.run("solve", os.path.join(ctx.source, "examples", "batch.csv"), "--tol", "1e-3")
    statuses = {r["status"] for r in rows(out)}
    ctx.check(status == 0 and "jump" not in statuses and "root" in statuses,
              f"solve examples/batch.csv --tol 1e-3: no jump ({sorted(statuses)})")


def run_all(ctx):
    options(ctx)
    bad_inputs(ctx)
    missing_values(ctx)
    not_numbers(ctx)
    faults(ctx)
    files_users_have(ctx)
    escaping(ctx)
    record_faults(ctx)
    extreme_sets(ctx)
