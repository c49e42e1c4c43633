#!/usr/bin/python3
"""Writes the CIF files of tests/phases/data/settings/, the CIF import's
fixtures of files whose operators are another setting of the group they
name, or those of a primitive cell of a centred group, in the layout
pymatgen writes: the standard short symbol and the group's number beside the
operators of the cell as given, with their site ids, and atom rows with type
symbol, label, multiplicity, position and occupancy.

  Pnma-as-Pmcn.cif      "Pnma" beside the operators of P m c n
  P21c-as-P121n1.cif    "P2_1/c" beside the operators of P 1 21/n 1
  Fm-3m-primitive.cif   rock salt in the primitive cell of F m -3 m (angles 60)
  I4mmm-primitive.cif   the primitive cell of I 4/m m m
  Cmcm-primitive.cif    the primitive cell of C m c m

The operators come from gemmi's table; a primitive cell's are the group's
operators (W, w) seen on the primitive axes P (columns a', b', c'):
P^-1 W P and P^-1 w, each once modulo the primitive lattice. The import's
test (tests/phases/cif_corpus_test.cpp) sets each file against the unit
cell gemmi builds from its own operators (tests/reference/cif_corpus_reference.py).
Run once with Debian's python3 and python3-gemmi; the files are committed.
"""
import math
import os
from fractions import Fraction

import gemmi

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "phases", "data", "settings")


def triplet(rot, tran):
    """'x, y, z' text of a rotation (rows of integers) and a translation (Fractions)."""
    parts = []
    for row, t in zip(rot, tran):
        text = ""
        for c, v in zip(row, "xyz"):
            if c == 0:
                continue
            sign = "-" if c < 0 else ("+" if text else "")
            text += sign + (str(abs(c)) if abs(c) != 1 else "") + v
        if t:
            text += "%s%s" % ("+" if t > 0 else "-", abs(t))
        parts.append(text)
    return ", ".join(parts)


def conventional(name):
    """The operators of a setting as (rotation rows, translation Fractions) in [0, 1)."""
    out = []
    for op in gemmi.find_spacegroup_by_name(name).operations():
        rot = [[v // 24 for v in row] for row in op.rot]
        tran = [Fraction(v, 24) % 1 for v in op.tran]
        out.append((rot, tran))
    return out


def matmul(a, b):
    return [[sum(a[i][k] * b[k][j] for k in range(3)) for j in range(3)] for i in range(3)]


def inverse(m):
    a, b, c = m
    det = (a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) + a[2] * (b[0] * c[1] - b[1] * c[0]))
    cof = [[b[1] * c[2] - b[2] * c[1], a[2] * c[1] - a[1] * c[2], a[1] * b[2] - a[2] * b[1]],
           [b[2] * c[0] - b[0] * c[2], a[0] * c[2] - a[2] * c[0], a[2] * b[0] - a[0] * b[2]],
           [b[0] * c[1] - b[1] * c[0], a[1] * c[0] - a[0] * c[1], a[0] * b[1] - a[1] * b[0]]]
    return [[Fraction(v) / det for v in row] for row in cof]


def primitive(name, axes):
    """The group's operators on the primitive axes (columns of `axes`, Fractions), each once."""
    p = [[Fraction(v) for v in row] for row in axes]
    q = inverse(p)
    seen, out = set(), []
    for rot, tran in conventional(name):
        w = matmul(matmul(q, rot), p)
        assert all(v.denominator == 1 for row in w for v in row)
        w = [[int(v) for v in row] for row in w]
        t = [sum(q[i][k] * tran[k] for k in range(3)) % 1 for i in range(3)]
        key = (tuple(map(tuple, w)), tuple(t))
        if key not in seen:
            seen.add(key)
            out.append((w, t))
    return out


def primitive_cell(cell, axes):
    """The lengths and angles of the primitive axes of a conventional cell of right angles."""
    vectors = [[axes[i][j] * cell[i] for i in range(3)] for j in range(3)]
    length = [math.sqrt(sum(v * v for v in u)) for u in vectors]
    angle = lambda i, j: math.degrees(math.acos(sum(a * b for a, b in zip(vectors[i], vectors[j])) / (length[i] * length[j])))
    return length + [angle(1, 2), angle(0, 2), angle(0, 1)]


def write(file, symbol, number, cell, ops, atoms):
    lines = ["# generated using pymatgen", "data_" + file.split(".")[0],
             "_symmetry_space_group_name_H-M   %s" % symbol]
    for tag, value in zip(("length_a", "length_b", "length_c", "angle_alpha", "angle_beta", "angle_gamma"), cell):
        lines.append("_cell_%s   %.8f" % (tag, value))
    lines += ["_symmetry_Int_Tables_number   %d" % number,
              "loop_", " _symmetry_equiv_pos_site_id", " _symmetry_equiv_pos_as_xyz"]
    lines += ["  %d  '%s'" % (i + 1, triplet(*op)) for i, op in enumerate(ops)]
    lines += ["loop_", " _atom_site_type_symbol", " _atom_site_label", " _atom_site_symmetry_multiplicity",
              " _atom_site_fract_x", " _atom_site_fract_y", " _atom_site_fract_z", " _atom_site_occupancy"]
    lines += ["  %s  %s  %d  %.8f  %.8f  %.8f  1" % atom for atom in atoms]
    with open(os.path.join(OUT, file), "w") as f:
        f.write("\n".join(lines) + "\n")


def main():
    os.makedirs(OUT, exist_ok=True)
    write("Pnma-as-Pmcn.cif", "Pnma", 62, (4.8, 5.9, 10.3, 90, 90, 90), conventional("P m c n"),
          [("Fe", "Fe0", 4, 0.0, 0.0, 0.0), ("P", "P1", 4, 0.25, 0.47, 0.09), ("O", "O2", 8, 0.045, 0.28, 0.165)])
    write("P21c-as-P121n1.cif", "P2_1/c", 14, (5.2, 6.1, 7.4, 90, 95.3, 90), conventional("P 1 21/n 1"),
          [("Zr", "Zr0", 4, 0.27, 0.04, 0.21), ("O", "O1", 4, 0.07, 0.33, 0.34), ("O", "O2", 2, 0.0, 0.0, 0.5)])
    f_axes = [[0, Fraction(1, 2), Fraction(1, 2)], [Fraction(1, 2), 0, Fraction(1, 2)], [Fraction(1, 2), Fraction(1, 2), 0]]
    write("Fm-3m-primitive.cif", "Fm-3m", 225, primitive_cell((5.64, 5.64, 5.64), f_axes), primitive("F m -3 m", f_axes),
          [("Na", "Na0", 1, 0.0, 0.0, 0.0), ("Cl", "Cl1", 1, 0.5, 0.5, 0.5)])
    i_axes = [[Fraction(-1, 2), Fraction(1, 2), Fraction(1, 2)], [Fraction(1, 2), Fraction(-1, 2), Fraction(1, 2)],
              [Fraction(1, 2), Fraction(1, 2), Fraction(-1, 2)]]
    write("I4mmm-primitive.cif", "I4/mmm", 139, primitive_cell((4.0, 4.0, 10.0), i_axes), primitive("I 4/m m m", i_axes),
          [("Ti", "Ti0", 1, 0.0, 0.0, 0.0), ("Al", "Al1", 1, 0.5, 0.5, 0.0)])
    c_axes = [[Fraction(1, 2), Fraction(-1, 2), 0], [Fraction(1, 2), Fraction(1, 2), 0], [0, 0, 1]]
    write("Cmcm-primitive.cif", "Cmcm", 63, primitive_cell((3.0, 10.0, 4.0), c_axes), primitive("C m c m", c_axes),
          [("Zr", "Zr0", 2, 0.9, 0.9, 0.25)])


if __name__ == "__main__":
    main()
