"""Every equilibrium of a batch of sets that differ in mcb, by the batch
kzrv.equilibria on a DataFrame (one row a root, the carried column first),
over the curves of kzrv.branches for the same range."""
import matplotlib.pyplot as plt
import numpy as np
import pandas as pd

import kzrv
from sets import THREE_ROOTS

values = np.linspace(-0.5, 1.0, 61)
sets = pd.DataFrame([THREE_ROOTS] * values.size, columns=kzrv.PARAMETERS)
sets["mcb"] = values
sets.insert(0, "value", values)              # carried to every row of its set
roots = kzrv.equilibria(sets, tol=1e-12)
solved = kzrv.solve(sets, tol=1e-12)

fig, ax = plt.subplots()
b = kzrv.branches(THREE_ROOTS, "mcb", -0.5, 1.0)
ax.plot(b.points.mcb, b.points.x, color="0.8", linewidth=3, label="kzrv.branches")
for k in (1, 2, 3):
    kth = roots[roots.root == k]
    ax.scatter(kth.value, kth.x, s=12, color="C%d" % (k - 1), zorder=3,
               label="kzrv.equilibria: root %d of its set" % k)
ax.plot(values, solved.x, "x", color="C3", markersize=4, zorder=4, label="kzrv.solve: x*")
ax.set_xlabel("threshold of party B, mcb")
ax.set_ylabel("equilibrium belief x*")
ax.set_ylim(0, 1)
ax.legend(loc="center right", fontsize=8)
