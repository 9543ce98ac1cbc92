"""Every equilibrium of a batch of sets that differ in mcb, by the batch
kzrv.equilibria on a DataFrame (one row a root, the carried column first),
over the curves of kzrv.branches for the same range: each root takes the
colour of the branch it lies on, so a colour follows one branch through
the range however many roots its sets have."""
import matplotlib.pyplot as plt
import numpy as np
import pandas as pd

import kzrv
from sets import THREE_ROOTS

values = np.linspace(-0.5, 1.0, 61)
sets = pd.DataFrame([THREE_ROOTS] * values.size, columns=kzrv.PARAMETERS)
sets["mcb"] = values
sets.insert(0, "value", values)              # carried to every row of its set
roots = kzrv.equilibria(sets, tol=1e-12).to_frame()
roots = roots[roots.root > 0]
solved = kzrv.solve(sets, tol=1e-12)

b = kzrv.branches(THREE_ROOTS, "mcb", -0.5, 1.0)
fig, ax = plt.subplots()
kzrv.plot_branches(b, ax=ax)
# The branch of each root: that of the nearest point of the branches.
theta, x, branch = (np.asarray(c) for c in (b.points.mcb, b.points.x, b.points.branch))
near = [int(branch[np.argmin(np.hypot(theta - t, x - r))]) for t, r in zip(roots.value, roots.x)]
ax.scatter(roots.value, roots.x, s=14, c=["C%d" % (k % 10) for k in near], edgecolors="black",
           linewidths=0.4, zorder=3, label="kzrv.equilibria")
ax.plot(values, solved.x, "x", color="black", markersize=4, zorder=4, label="kzrv.solve: x*")
ax.set_xlabel("threshold of party B, mcb")
ax.set_ylim(0, 1)
ax.legend(loc="center right", fontsize=8)
