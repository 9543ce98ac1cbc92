"""No library is taken from the working directory.  Every ELF file of the
build tree and of the installed tree has a run path whose elements are
absolute or tied to the file's own location ($ORIGIN): an empty element, or
a relative one, is looked up from the current directory.  And kzrv, started
in a directory holding garbage under the names of all the libraries it
needs, loads none of them (LD_DEBUG=libs shows every file the loader tries).

    run_paths.py BUILD_DIR KZRV [INSTALLED_KZRV]
"""
import os
import subprocess
import sys
import tempfile


def is_elf(path):
    try:
        with open(path, "rb") as f:
            return f.read(4) == b"\x7fELF"
    except OSError:
        return False


def dynamic(path, tag):
    """The values of a dynamic-section tag (NEEDED, RUNPATH, RPATH)."""
    out = subprocess.run(["readelf", "-d", "-W", path], capture_output=True, text=True).stdout
    return [line.split("[", 1)[1].rsplit("]", 1)[0] for line in out.splitlines()
            if "(%s)" % tag in line]


def bad_elements(path):
    bad = []
    for tag in ("RUNPATH", "RPATH"):
        for value in dynamic(path, tag):
            for element in value.split(":"):
                if not (element.startswith("/") or element.startswith("$ORIGIN")
                        or element.startswith("${ORIGIN}")):
                    bad.append("%s %r in %r" % (tag, element, value))
    return bad


def main():
    build, kzrv = sys.argv[1], sys.argv[2]
    programs = [kzrv] + sys.argv[3:]
    failures = []
    checked = 0
    for root, _, files in os.walk(build):
        for name in files:
            path = os.path.join(root, name)
            if os.path.islink(path) or not is_elf(path):
                continue
            checked += 1
            failures += ["%s: %s" % (path, b) for b in bad_elements(path)]
    print("run paths of %d ELF files under %s checked" % (checked, build))

    env = {k: v for k, v in os.environ.items() if k != "LD_LIBRARY_PATH"}
    env["LD_DEBUG"] = "libs"
    for program in programs:
        if not os.path.exists(program):
            failures.append("%s: not built" % program)
            continue
        needed = dynamic(program, "NEEDED")
        with tempfile.TemporaryDirectory() as planted:
            for name in needed + ["libgcc_s.so.1", "libfmt.so", "libstdc++.so.6", "libc.so.6"]:
                with open(os.path.join(planted, name), "wb") as f:
                    f.write(b"not a library\n")
            run = subprocess.run([os.path.abspath(program), "--version"], cwd=planted, env=env,
                                 capture_output=True, text=True)
            tried = [line.split("trying file=", 1)[1].strip() for line in run.stderr.splitlines()
                     if "trying file=" in line]
            wrong = [t for t in tried if not t.startswith("/") or
                     os.path.realpath(os.path.dirname(t)) == os.path.realpath(planted)]
            if run.returncode != 0 or not run.stdout.startswith("kzrv ") or wrong or not tried:
                failures.append("%s --version in a directory of planted libraries: status %d, "
                                "tried %s" % (program, run.returncode, wrong or tried))
            else:
                print("%s: %d files tried, none in the working directory (%s)"
                      % (program, len(tried), ", ".join(sorted(set(needed)))))
    for f in failures:
        print("FAIL", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
