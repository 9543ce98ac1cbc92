#!/usr/bin/env python3
"""Prints the benchmark table from Google Benchmark's JSON output.

For each routine: ns per call (median over repetitions), its floor (the
same transcendental calls on the same arguments, nothing else) and the
ratio; for the batch solver also the mean residual evaluations per set and
the time per set over (evaluations + 1) plain residual evaluations.
"""
import json
import sys


def main(path):
    data = json.load(open(path))
    runs = {}
    extra = {}
    order = {}
    for b in data["benchmarks"]:
        if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median":
            continue
        name = b.get("run_name", b["name"])
        runs.setdefault(name, []).append(b["sec_per_call"] * 1e9)
        extra[name] = b
        order.setdefault(name, b.get("family_index", len(order)))
    ns = {k: sorted(v)[len(v) // 2] for k, v in runs.items()}
    residual = ns.get("residual/solver_points")

    print(f"machine: {data['context'].get('num_cpus')} cpus at "
          f"{data['context'].get('mhz_per_cpu')} MHz; median of repetitions")
    head = f"{'routine':34} {'ns/call':>10} {'floor ns':>10} {'ratio':>7}  notes"
    print(head)
    print("-" * len(head))
    for name in sorted(ns, key=lambda n: order[n]):
        if name.startswith("floor:"):
            continue
        t = ns[name]
        f = ns.get("floor:" + name)
        if f is not None and extra["floor:" + name]["transcendentals_per_call"] == 0:
            f = None  # nothing to replay
        fl = f"{f:10.1f}" if f is not None else f"{'-':>10}"
        ratio = f"{t / f:7.2f}" if f else f"{'-':>7}"
        b = extra[name]
        notes = []
        if "evals_per_set" in b:
            e = b["evals_per_set"]
            notes.append(f"evals/set {e:.2f}")
            if name.startswith("solve") and residual:
                notes.append(f"per set / ((evals+1) x residual) = {t / ((e + 1) * residual):.2f}")
        if "max_err" in b:
            notes.append(f"max err {b['max_err']:.1e} on {int(b['table_rows'])} table rows")
        fb = extra.get("floor:" + name)
        if fb is not None:
            notes.append(f"{fb['transcendentals_per_call']:.1f} transcendental calls")
        print(f"{name:34} {t:10.1f} {fl} {ratio}  {'; '.join(notes)}")


if __name__ == "__main__":
    main(sys.argv[1])
