#!/usr/bin/python3
# Writes tests/app/base/data/cell_geometry_cases.txt: volume and reciprocal
# cell of a few cells, from gemmi's UnitCell, and their reciprocal metric
# (below). Run with Debian's python3 (python3-gemmi).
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

# tests/app/base/data/reciprocal_metric_cases.txt: the reciprocal metric
# coefficients a*^2, b*^2, c*^2, 2a*b*cos(gamma*), 2a*c*cos(beta*),
# 2b*c*cos(alpha*) from gemmi's reciprocal metric tensor, and d* = 1/d of a
# few reflections from gemmi's 1/d^2.
METRIC = os.path.join(os.path.dirname(__file__), "..", "app", "base", "data", "reciprocal_metric_cases.txt")
reflections = [(1, 0, 0), (0, 1, 0), (0, 0, 1), (1, 2, 3), (-2, 1, 4), (3, -1, -2), (0, 0, 0)]

with open(METRIC, "w") as f:
    f.write("# cell a b c alpha beta gamma; metric g1 .. g6; dstar h k l d*\n")
    for c in cells:
        u = gemmi.UnitCell(*c)
        m = u.reciprocal_metric_tensor()
        g = (m.u11, m.u22, m.u33, 2 * m.u12, 2 * m.u13, 2 * m.u23)
        f.write("cell " + " ".join("%.6f" % v for v in c) + "\n")
        f.write("metric " + " ".join("%.9g" % v for v in g) + "\n")
        for hkl in reflections:
            f.write("dstar %d %d %d %.9g\n" % (*hkl, u.calculate_1_d2(list(hkl)) ** 0.5))
