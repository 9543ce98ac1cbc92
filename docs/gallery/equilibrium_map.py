"""The map of the three-equilibria set in the plane of party A's threshold
maa and party B's threshold mcb (kzrv.equilibrium_map, kzrv.plot_map): a
closed fold curve, found from an interior line, bounds the region of three
equilibria, and turns back at two cusps."""
import matplotlib.pyplot as plt

import kzrv
from sets import THREE_ROOTS

m = kzrv.equilibrium_map(THREE_ROOTS, ("maa", -3.0, 3.0), ("mcb", -3.0, 3.0), cells=300)
fig, ax = plt.subplots(figsize=(6.4, 5.6))
kzrv.plot_map(m, ax=ax)
for t1, t2 in zip(m.cusps.theta1, m.cusps.theta2):
    ax.annotate("cusp (%.4f, %.4f)" % (t1, t2), (t1, t2), textcoords="offset points",
                xytext=(8, 6), fontsize=8)
ax.set_title("Equilibria over (maa, mcb): %d fold curve, %d cusps" % (m.curves.size, m.cusps.size))
