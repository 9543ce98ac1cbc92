"""The picture of a benchmark map: kzrv.equilibrium_map on a 400 x 400 grid
drawn by kzrv.plot_map, with the cells where brute force (bench/maps.cpp's
mismatches file) counts otherwise marked in red.

    map_picture.py OUT.png X FROM TO Y FROM TO [MISMATCHES.csv]
"""
import csv
import sys

import matplotlib
matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

import kzrv  # noqa: E402

THREE = [1.0, 0.0, 0.0, 0.5, 1.0, 0.5, -0.5, 0.0, 1.0, 0.0, -1.0, 1.0, 1.0, -0.98]


def main():
    out, x, a, b, y, c, d = sys.argv[1:8]
    m = kzrv.equilibrium_map(THREE, (x, float(a), float(b)), (y, float(c), float(d)), cells=400)
    fig, ax = plt.subplots(figsize=(7, 6))
    kzrv.plot_map(m, ax=ax)
    title = "%s x %s, 400 x 400 cells" % (x, y)
    if len(sys.argv) > 8:
        with open(sys.argv[8], newline="") as f:
            rows = list(csv.DictReader(f))
        ax.plot([float(r["theta1"]) for r in rows], [float(r["theta2"]) for r in rows], "s",
                color="red", markersize=2, linestyle="None")
        title += ": %d cells count otherwise by brute force (red)" % len(rows)
    ax.set_title(title, fontsize=9)
    fig.savefig(out, dpi=120)


if __name__ == "__main__":
    main()
