"""dx*/dq, dpr*/dq and dpa*/dq for the 14 quantities q by the refined
method (kzrv.plot_sensitivities)."""
import matplotlib.pyplot as plt

import kzrv
from sets import ONE_ROOT

s = kzrv.solve(ONE_ROOT, method="refined", sensitivities=True)
fig, ax = plt.subplots(figsize=(8, 4))
kzrv.plot_sensitivities(s, ax=ax)
ax.set_title("x* = %.6f (%s)" % (s.x, s.status))
