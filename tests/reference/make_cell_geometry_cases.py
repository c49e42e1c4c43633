#!/usr/bin/python3
# Writes tests/app/base/data/cell_geometry_cases.txt: volume and reciprocal
# cell of a few cells, from gemmi's UnitCell. Run with Debian's python3
# (python3-gemmi).
import os
import gemmi

OUT = os.path.join(os.path.dirname(__file__), "..", "app", "base", "data", "cell_geometry_cases.txt")

cells = [
    (10.0, 10.0, 10.0, 90.0, 90.0, 90.0),
    (3.0, 3.0, 5.0, 90.0, 90.0, 120.0),
    (5.4, 7.1, 9.3, 81.2, 103.5, 97.7),      # triclinic
    (12.31, 4.87, 8.02, 90.0, 112.4, 90.0),  # monoclinic
]

with open(OUT, "w") as f:
    f.write("# a b c alpha beta gamma | volume | a* b* c* alpha* beta* gamma*\n")
    for c in cells:
        u = gemmi.UnitCell(*c)
        r = u.reciprocal()
        f.write(" ".join("%.6f" % v for v in c))
        f.write(" | %.6f | " % u.volume)
        f.write(" ".join("%.9g" % v for v in (r.a, r.b, r.c, r.alpha, r.beta, r.gamma)))
        f.write("\n")
