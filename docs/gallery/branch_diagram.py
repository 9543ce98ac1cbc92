"""The branches of equilibria of the three-equilibria set as party B's
threshold mcb moves from -0.5 to 1 (kzrv.branches, kzrv.plot_branches)."""
import matplotlib.pyplot as plt

import kzrv
from sets import THREE_ROOTS

b = kzrv.branches(THREE_ROOTS, "mcb", -0.5, 1.0)
fig, ax = plt.subplots()
kzrv.plot_branches(b, ax=ax)
for m, x in zip(b.folds.mcb, b.folds.x):
    ax.annotate("fold: mcb = %.4f" % m, (m, x), textcoords="offset points",
                xytext=(8, -4), fontsize=8)
ax.set_xlabel("threshold of party B, mcb")
ax.set_ylim(0, 1)
ax.set_title("x* as mcb moves: %d branches, %d folds" % (b.branches.size, b.folds.size))
