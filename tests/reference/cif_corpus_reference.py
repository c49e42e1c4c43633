#!/usr/bin/python3
"""The full unit-cell content of real CIF files as gemmi reads them, for the
CIF import's corpus test (tests/phases/cif_corpus_test.cpp).

For every *.cif file under the directory given first, gemmi reads the cell
and the atom sites; every site is expanded by the file's own symmetry
operators (_symmetry_equiv_pos_as_xyz or _space_group_symop_operation_xyz;
without them, the operators of the group gemmi finds by the H-M name) into
the unit cell, images closer than 0.01 Angstrom merged. A bare name of a
group with two origin choices is read in origin choice 2, as the import
assumes it (and logs). Writes to the file given second:

    FILE <path relative to the directory>
    CELL a b c alpha beta gamma
    SITE <element> <label> x y z      (one line per distinct position)
    END

or "SKIP <path> <reason>" where gemmi cannot read the structure. Run by the
corpus test with Debian's python3 (python3-gemmi, python3-numpy).
"""
import os
import sys

import gemmi
import numpy as np

MERGE_DISTANCE = 0.01   # Angstrom
OPERATOR_TAGS = ("_symmetry_equiv_pos_as_xyz", "_space_group_symop_operation_xyz")
NAME_TAGS = ("_symmetry_space_group_name_H-M", "_space_group_name_H-M_alt")


def operators(block):
    for tag in OPERATOR_TAGS:
        values = block.find_values(tag)
        if len(values) > 0:
            return [gemmi.Op(gemmi.cif.as_string(v)) for v in values]
    for tag in NAME_TAGS:
        name = block.find_value(tag)
        if name is None:
            continue
        name = gemmi.cif.as_string(name).strip()
        sg = gemmi.find_spacegroup_by_name(name)
        if sg is None:
            return None
        if ":" not in name and sg.ext == "1":
            sg = gemmi.find_spacegroup_by_name(name + ":2")
        return list(sg.operations())
    return None


def unit_cell_sites(cell, ops, sites):
    """(element, label, fractional position) of every distinct image."""
    frac_to_cart = np.array(cell.orthogonalization_matrix.tolist())
    out = []
    for site in sites:
        element = site.element.name if site.element.name != "X" else "X"
        kept = []
        for op in ops:
            p = np.mod(np.array(op.apply_to_xyz(site.fract.tolist())), 1.0)
            duplicate = False
            for q in kept:
                d = np.mod(p - q + 0.5, 1.0) - 0.5
                if np.linalg.norm(frac_to_cart @ d) < MERGE_DISTANCE:
                    duplicate = True
                    break
            if not duplicate:
                kept.append(p)
        out += [(element, site.label, p) for p in kept]
    return out


def main():
    root, target = sys.argv[1], sys.argv[2]
    paths = []
    for folder, _, names in os.walk(root):
        paths += [os.path.join(folder, n) for n in names if n.endswith(".cif")]
    lines = []
    for path in sorted(paths):
        relative = os.path.relpath(path, root)
        try:
            block = gemmi.cif.read(path).sole_block()
            structure = gemmi.make_small_structure_from_block(block)
            ops = operators(block)
        except Exception as error:   # gemmi refuses the file
            lines.append(f"SKIP {relative} {str(error).splitlines()[0] if str(error) else 'unreadable'}")
            continue
        if ops is None:
            lines.append(f"SKIP {relative} no space group")
            continue
        c = structure.cell
        lines.append(f"FILE {relative}")
        lines.append(f"CELL {c.a:.5f} {c.b:.5f} {c.c:.5f} {c.alpha:.4f} {c.beta:.4f} {c.gamma:.4f}")
        for element, label, p in unit_cell_sites(c, ops, structure.sites):
            lines.append(f"SITE {element} {label} {p[0]:.6f} {p[1]:.6f} {p[2]:.6f}")
        lines.append("END")
    with open(target, "w") as out:
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
