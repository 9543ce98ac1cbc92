#!/usr/bin/env python3
"""Checks lib_kZRV.dll against the export list, from its headers alone.

- The export table (objdump -p) names exactly the names of the list,
  undecorated, and nothing else.
- Routines point into code, data symbols into writable data, and the import
  library declares the data symbols as DATA (no call thunk for them).
- The DLL imports only Windows system DLLs: libgcc, libstdc++ and
  libwinpthread are linked in or not used at all.
"""
import argparse
import re
import subprocess
import sys

SYSTEM_DLLS = {"kernel32.dll", "msvcrt.dll", "ntdll.dll", "user32.dll", "advapi32.dll",
               "ucrtbase.dll"}


def run(*cmd):
    return subprocess.run(cmd, check=True, capture_output=True, text=True).stdout


def listed_names(path):
    """(name, is_data) for every name of the generated export_names.inc."""
    return {m.group(1): m.group(2) == "1"
            for m in re.finditer(r'\{"([^"]+)", (\d)\}', open(path).read())}


def main():
    ap = argparse.ArgumentParser()
    for opt in ("objdump", "nm", "dll", "implib", "names"):
        ap.add_argument("--" + opt, required=True)
    args = ap.parse_args()
    want = listed_names(args.names)
    dump = run(args.objdump, "-p", args.dll)
    failures = []

    image_base = int(re.search(r"^ImageBase\s+([0-9a-fA-F]+)", dump, re.M).group(1), 16)
    table = dump.split("[Ordinal/Name Pointer] Table", 1)
    if len(table) != 2:
        print(f"{args.dll}: no export table")
        return 1
    exported = re.findall(r"^\s+\[\s*\d+\]\s+(\S+)\s*$", table[1].split("\n\n", 1)[0], re.M)
    rvas = [int(r, 16) for r in re.findall(
        r"^\s+\[\s*\d+\] \+base\[\s*\d+\]\s+([0-9a-fA-F]+) Export RVA", dump, re.M)]

    missing = sorted(set(want) - set(exported))
    extra = sorted(set(exported) - set(want))
    if missing:
        failures.append("missing from the export table: " + ", ".join(missing))
    if extra:
        failures.append("exported but not in the list: " + ", ".join(extra))
    if len(exported) != len(set(exported)):
        failures.append("a name is exported twice")

    # Which section each export lands in.  The export address table is in
    # ordinal order, the name table alphabetical; objdump prints the name
    # table in that order too, with the ordinal in the address table.
    sections = []
    for m in re.finditer(r"^\s*\d+\s+(\S+)\s+([0-9a-f]+)\s+([0-9a-f]+)\s+\S+\s+\S+\s+\S+\n\s+(.*)$",
                         run(args.objdump, "-h", args.dll), re.M):
        sections.append((m.group(1), int(m.group(3), 16) - image_base, int(m.group(2), 16),
                         m.group(4)))
    ordinals = [int(o) for o in re.findall(r"^\s+\[\s*(\d+)\]\s+\S+\s*$",
                                           table[1].split("\n\n", 1)[0], re.M)]
    for name, ordinal in zip(exported, ordinals):
        if name not in want or ordinal >= len(rvas):
            continue
        rva = rvas[ordinal]
        where = [s for s in sections if s[1] <= rva < s[1] + s[2]]
        if not where:
            failures.append(f"{name}: RVA {rva:#x} outside every section")
            continue
        sec, _, _, flags = where[0]
        is_code = "CODE" in flags
        writable = "READONLY" not in flags
        if want[name] and (is_code or not writable):
            failures.append(f"data symbol {name} is in {sec} ({flags})")
        if not want[name] and not is_code:
            failures.append(f"routine {name} is in {sec} ({flags})")

    # The import library: a call thunk for each routine, none for data.
    symbols = set(run(args.nm, args.implib).split())
    prefix = "_" if "pei-i386" in run(args.objdump, "-f", args.dll) else ""
    for name, is_data in want.items():
        if prefix + name in symbols and is_data:
            failures.append(f"import library has a call thunk for data symbol {name}")
        if prefix + name not in symbols and not is_data:
            failures.append(f"import library has no call thunk for routine {name}")
        if "__imp_" + prefix + name not in symbols:
            failures.append(f"import library lacks __imp_{prefix}{name}")

    imports = re.findall(r"^\s*DLL Name: (\S+)", dump, re.M)
    foreign = [d for d in imports if d.lower() not in SYSTEM_DLLS
               and not d.lower().startswith("api-ms-win-")]
    if foreign:
        failures.append("imports non-system DLLs: " + ", ".join(foreign))

    for f in failures:
        print("FAIL: " + f)
    if failures:
        return 1
    print(f"{args.dll}: exports exactly the {len(want)} listed names "
          f"({sum(want.values())} as data); imports only {', '.join(imports)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
