#!/usr/bin/env python3
"""Writes exp_lanes_table.inc: exp(x) at 40 digits, rounded to double, for
normal/exp_lanes.hpp.  x spans the whole range the routine takes: the
reduction's boundaries x = (n + 1/2) ln 2 either side, small |x|, the
quadrature's typical exponents, and the ends near -745 (subnormal
results) and 709.  Rows {x, exp(x)}; exp(x) 0 where it rounds to 0.
"""
import math

import mpmath
from mpmath import mpf

from mp_model import write_table

mpmath.mp.dps = 40

xs = [0.0, -0.0, 1e-300, -1e-300, 1e-17, -1e-17, 1e-8, -1e-8, 0.1, -0.1, 0.5, -0.5, 1.0, -1.0]
for n in list(range(-1074, 1024, 37)) + [-1, 0, 1, 2, 3, 10, -10, 100, -100]:
    c = float((n + mpf(0.5)) * mpmath.log(2))
    if -745.2 <= c <= 709.7:
        xs += [c, math.nextafter(c, math.inf), math.nextafter(c, -math.inf)]
rng = [(-745.1, -700.0), (-700.0, -40.0), (-40.0, 0.0), (-1.0, 1.0), (0.0, 60.0), (60.0, 709.0)]
state = 12345
for lo, hi in rng:
    for _ in range(60):
        state = (state * 6364136223846793005 + 1442695040888963407) % 2 ** 64
        xs.append(lo + (hi - lo) * (state >> 11) / 2 ** 53)
xs += [-745.13, -745.0, -744.44, -740.0, -709.0, -708.4, 709.0, 709.7]

rows = []
for x in xs:
    rows.append("  {%r, %r}," % (x, float(mpmath.exp(mpf(x)))))
write_table(__file__, "exp_lanes_table.inc", "mpmath, 40 digits.  Rows: {x, exp(x)}.", rows)
