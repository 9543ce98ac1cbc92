#!/usr/bin/env python3
"""Writes nan_at_zero_table.inc: the equilibrium beliefs of parameter sets
whose residual is not a number at belief 0, computed at high precision with
mpmath, independently of the library.

Party B never responds at belief 0 (mvb < mcb, so pr(0) = 0) and party A,
weighing v_A alone, never acts there (mva < msa): g(0) = 0 / 0.  Just above
0 the response is Phi((mvb - mcb) / sqrt(svvb)) > 0, g is defined on
(0, 1] and g(0+) = -posterior < 0 <= g(1).  The equilibrium is the zero of
g on (0, 1], located on a grid from 1e-30 up (exactly one sign change is
required) and refined with mpmath's findroot; the model is mp_model.py.

Each row: {{msa, mva, maa, mwa, svva, svaa, svwa, sawa, swwa, mcb, mvb, mwb,
svvb, svwb}, x*, pr(x*), pa(x*), prior}.
"""
import random

from gen_equilibrium import draw, write_equilibria


def main():
    rng = random.Random(20261222)
    rows = []
    while len(rows) < 10:
        row = draw(rng, -1)
        row[1] = round(row[0] - rng.uniform(0.05, 1.0), 2)  # mva < msa: A never acts at 0
        rows.append(row)
    write_equilibria(__file__, rows, "nan_at_zero_table.inc")


if __name__ == "__main__":
    main()
