"""dx*/dθ for the 14 quantities by the refined method."""
import matplotlib.pyplot as plt

import kzrv
from sets import ONE_ROOT

s = kzrv.solve(ONE_ROOT, method="refined", sensitivities=True)
fig, ax = plt.subplots()
ax.bar(kzrv.PARAMETERS, s.dx, color=["C0" if d >= 0 else "C3" for d in s.dx])
ax.axhline(0.0, color="0.4", linewidth=0.8)
ax.set_ylabel("dx* / dθ")
ax.set_title("x* = %.6f (%s)" % (s.x, s.status))
ax.tick_params(axis="x", labelrotation=60)
