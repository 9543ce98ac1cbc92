"""Every equilibrium of a set as party B's threshold mcb varies."""
import matplotlib.pyplot as plt
import numpy as np

import kzrv
from sets import THREE_ROOTS

mcb = kzrv.PARAMETERS.index("mcb")
values = np.linspace(-0.6, 0.6, 121)
sets = np.tile(THREE_ROOTS, (values.size, 1))
sets[:, mcb] = values

fig, ax = plt.subplots()
for v, pset in zip(values, sets):
    roots = kzrv.equilibria(pset, tol=1e-12)
    ax.plot([v] * len(roots), [q.x for q in roots], ".", color="C0", markersize=4)
solved = kzrv.solve(sets, tol=1e-12)
ax.plot(values, solved.x, color="C3", linewidth=1, label="kzrv.solve: x*")
ax.plot([], [], ".", color="C0", label="kzrv.equilibria")
ax.set_xlabel("threshold of party B, mcb")
ax.set_ylabel("equilibrium belief x")
ax.set_ylim(0, 1)
ax.legend(loc="best")
