"""The residual of a set with one equilibrium and of one with three."""
import matplotlib.pyplot as plt

import kzrv
from sets import ONE_ROOT, THREE_ROOTS

fig, axes = plt.subplots(1, 2, figsize=(10, 3.8), sharey=False)
for ax, pset, title in zip(axes, (ONE_ROOT, THREE_ROOTS), ("one equilibrium", "three equilibria")):
    kzrv.plot_residual(pset, ax=ax)
    ax.set_title(title)
    # Labels of neighbouring roots, above and below the axis in turn.
    for i, label in enumerate(ax.texts):
        if i % 2:
            label.xyann = (4, -14)
