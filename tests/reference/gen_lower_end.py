#!/usr/bin/env python3
"""Writes lower_end_table.inc: equilibria of parameter sets whose residual
in double precision is not a number at belief 0 nor at 2^-1022, computed
at high precision with mpmath, independently of the library.

Party B's v lies some 38 standard deviations below its threshold, so in
double precision pr(x) underflows to 0 on a stretch of small beliefs
beyond 2^-1022, and party A, acting on the means there, never acts
(mva < msa): r is 0 / 0.  In exact arithmetic pr > 0 for every x > 0 and
the residual is defined on (0, 1]; its zero is the equilibrium.  The model
is mp_model.py.

Each row: {{msa, mva, maa, mwa, svva, svaa, svwa, sawa, swwa, mcb, mvb, mwb,
svvb, svwb}, x*, pr(x*), pa(x*), prior}.
"""
from gen_equilibrium import write_equilibria

ROWS = [
    [0.081316748282321605, -0.012992923526006672, 0.91978049651248517, 0.56895551690850721,
     1.0896979816106305, 0.62212231675466245, 0.26489604762741997, 0.10344344870408306,
     0.45576985891652239, 0.40842236538409504, -30.497979764533742, 31.314824495301931,
     0.66149978713032531, 0.57891209219411677],
    # the same parties with B's v 39 and 40 deviations down
    [0.081316748282321605, -0.012992923526006672, 0.91978049651248517, 0.56895551690850721,
     1.0896979816106305, 0.62212231675466245, 0.26489604762741997, 0.10344344870408306,
     0.45576985891652239, 0.40842236538409504, -31.3, 31.314824495301931,
     0.66149978713032531, 0.57891209219411677],
    [0.081316748282321605, -0.012992923526006672, 0.91978049651248517, 0.56895551690850721,
     1.0896979816106305, 0.62212231675466245, 0.26489604762741997, 0.10344344870408306,
     0.45576985891652239, 0.40842236538409504, -32.1, 31.314824495301931,
     0.66149978713032531, 0.57891209219411677],
]


if __name__ == "__main__":
    write_equilibria(__file__, ROWS, "lower_end_table.inc")
