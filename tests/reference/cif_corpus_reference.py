#!/usr/bin/python3
"""The full unit-cell content of real CIF files as gemmi reads them, for the
CIF import's corpus test (tests/phases/cif_corpus_test.cpp).

For every *.cif file under the directory given first, gemmi reads the cell
and the atom sites; every site is expanded by the file's own symmetry
operators (_symmetry_equiv_pos_as_xyz or _space_group_symop_operation_xyz;
without them, the magnetic operators of a magnetic CIF (*.mcif too), each
with each magnetic centring, their time reversal dropped; without either,
the operators of the group gemmi finds by the H-M name; without one, by
the reference H-M name or the number) into the unit cell, images closer than
0.01 Angstrom merged. A bare name of a group with two origin choices or two
kinds of axes takes the setting the coordinate-system code names, else
origin choice 1 where the site multiplicities the file states are those of
origin choice 1 and not of origin choice 2, else origin choice 2 and
hexagonal axes, as the import takes them (and logs); the number of a
monoclinic group, and a short monoclinic name ("P 21/a"), its unique axis
from the cell's one oblique angle.
Writes to the file given second:

    FILE <path relative to the directory>
    CELL a b c alpha beta gamma
    SITE <element> <label> x y z      (one line per distinct position)
    LATTICE <letter>                  (magnetic files: the lattice of the
                                       translations of the operators without
                                       time reversal, P A B C I F R, or none)
    END

or "SKIP <path> <reason>" where gemmi cannot read the structure. A third
argument "k/n" takes only a share of the files: those whose place in the
sorted list is k modulo n (the test runs the corpus in shares side by side).
Run by the
corpus test with Debian's python3 (python3-gemmi, python3-numpy).
"""
import os
import sys

import gemmi
import numpy as np

MERGE_DISTANCE = 0.01   # Angstrom
OPERATOR_TAGS = ("_symmetry_equiv_pos_as_xyz", "_space_group_symop_operation_xyz")
NAME_TAGS = ("_symmetry_space_group_name_H-M", "_space_group_name_H-M_alt", "_space_group.name_H-M_alt")
REFERENCE_TAGS = ("_space_group_name_H-M_ref", "_space_group.name_H-M_ref")
NUMBER_TAGS = ("_space_group_IT_number", "_space_group.IT_number", "_symmetry_Int_Tables_number")
CODE_TAGS = ("_space_group_IT_coordinate_system_code", "_space_group.IT_coordinate_system_code")
# The magnetic operator and centring loops in the spellings of the dictionary,
# of its underscore form and of its draft.
MAGNETIC_OPERATOR_TAGS = ("_space_group_symop_magn_operation.xyz", "_space_group_symop_magn_operation_xyz",
                          "_space_group_symop.magn_operation_xyz")
MAGNETIC_CENTRING_TAGS = ("_space_group_symop_magn_centering.xyz", "_space_group_symop_magn_centering_xyz",
                          "_space_group_symop.magn_centering_xyz")
# Centring translations in 24ths of the edges, by lattice letter.
LATTICES = {
    "P": [(0, 0, 0)],
    "A": [(0, 0, 0), (0, 12, 12)],
    "B": [(0, 0, 0), (12, 0, 12)],
    "C": [(0, 0, 0), (12, 12, 0)],
    "I": [(0, 0, 0), (12, 12, 12)],
    "F": [(0, 0, 0), (0, 12, 12), (12, 0, 12), (12, 12, 0)],
    "R": [(0, 0, 0), (16, 8, 8), (8, 16, 16)],
    "R reverse": [(0, 0, 0), (8, 16, 8), (16, 8, 16)],
}


def magnetic_loop(block, tags):
    """The triplets of a magnetic loop without their time reversal, or None."""
    for tag in tags:
        values = block.find_values(tag)
        if len(values) > 0:
            return [gemmi.Op(gemmi.cif.as_string(v).rsplit(",", 1)[0]) for v in values]
    return None


def magnetic_operators(block):
    ops = magnetic_loop(block, MAGNETIC_OPERATOR_TAGS)
    if ops is None:
        return None
    centrings = magnetic_loop(block, MAGNETIC_CENTRING_TAGS) or [gemmi.Op("x,y,z")]
    return [c * op for op in ops for c in centrings]


def lattice_letter(ops):
    centrings = sorted(tuple(t) for t in gemmi.GroupOps(ops).cen_ops)
    for letter, translations in LATTICES.items():
        if centrings == sorted(translations):
            return letter.split()[0]
    return "none"


def stated(block, tags):
    """The first of the items' values that states something (not ?, . or blank), or None."""
    for tag in tags:
        value = block.find_value(tag)
        if value is not None and gemmi.cif.as_string(value).strip() not in ("", "?", "."):
            return gemmi.cif.as_string(value).strip()
    return None


def setting_code(block):
    """The coordinate-system code as (origin, axes of a rhombohedral group, other axes)."""
    code = (stated(block, CODE_TAGS) or "").lower().replace(" ", "")
    if code in ("1", "2"):
        return code, "", ""
    if code in ("h", "r"):
        return "", code.upper(), ""
    if len(code) > 1 and code[0] in "12":
        return code[0], "", code[1:]
    return "", "", code


def with_mark(sg, origin, lattice):
    """The setting of sg's group and axes with the origin choice or axes given (else 2, hexagonal)."""
    if sg.ext in ("1", "2"):
        return gemmi.find_spacegroup_by_name(sg.hm + ":" + (origin or "2"))
    if sg.ext in ("H", "R"):
        return gemmi.find_spacegroup_by_name(sg.hm + ":" + (lattice or "H"))
    return sg


def images(ops, position):
    """The number of distinct images of a fractional position (0.001 of an edge apart)."""
    kept = []
    for op in ops:
        p = np.mod(np.array(op.apply_to_xyz(position)), 1.0)
        if not any(np.all(np.abs(np.mod(p - q + 0.5, 1.0) - 0.5) < 1e-3) for q in kept):
            kept.append(p)
    return len(kept)


def multiplicities_give_origin_one(block, hm):
    """True when the stated site multiplicities are those of every stated site in origin
    choice 1 of the group and not those of every one in origin choice 2."""
    table = block.find("_atom_site_", ["fract_x", "fract_y", "fract_z", "symmetry_multiplicity"])
    stated = []
    for row in table:
        try:
            position = [gemmi.cif.as_number(row[k]) for k in range(3)]
            multiplicity = int(row[3])
        except ValueError:
            continue
        if multiplicity > 0 and not any(np.isnan(position)):
            stated.append((position, multiplicity))
    if not stated:
        return False
    counts = {}
    for origin in "12":
        ops = list(gemmi.find_spacegroup_by_name(hm + ":" + origin).operations())
        counts[origin] = all(images(ops, p) == m for p, m in stated)
    return counts["1"] and not counts["2"]


def monoclinic_on_cell_axis(sg, name, cell):
    """A short monoclinic name ("P 21/a") on the axis of the cell's one oblique angle, where the
    Tables have that setting; sg itself otherwise."""
    compact = name.replace(" ", "").replace("_", "").replace("(", "").replace(")", "")
    if not 3 <= sg.number <= 15 or compact.lower() != sg.short_name().lower():
        return sg
    oblique = [axis for axis, angle in zip("abc", (cell.alpha, cell.beta, cell.gamma)) if angle != 90]
    if oblique not in (["a"], ["c"]):
        return sg
    lattice, direction = sg.short_name()[0], sg.short_name()[1:]
    full = " ".join([lattice] + [direction if axis == oblique[0] else "1" for axis in "abc"])
    return gemmi.find_spacegroup_by_name(full) or sg


def axes_agree(code_axes, qualifier):
    if code_axes == "abc":
        return qualifier == ""
    if len(qualifier) == 1 and len(code_axes.lstrip("-")) == 2:
        return code_axes.lstrip("-")[0] == qualifier
    return code_axes == qualifier


def bare_origin(block, sg, origin):
    """The origin choice of a setting the file names without its mark: the code's, else 1 where
    the stated multiplicities say so."""
    if sg.ext in ("1", "2") and not origin and multiplicities_give_origin_one(block, sg.hm):
        return "1"
    return origin


def group_setting(number, block, cell):
    """The setting of a group given by its number: the code's axes, else the reference axes (a
    monoclinic group's unique axis from the cell's angles), with the code's origin and axes."""
    origin, lattice, axes = setting_code(block)
    settings = [sg for sg in gemmi.spacegroup_table_itb() if sg.number == number]
    if axes:
        settings = [sg for sg in settings if axes_agree(axes, sg.qualifier)]
    elif 3 <= number <= 15:
        oblique = [axis for axis, angle in zip("abc", (cell.alpha, cell.beta, cell.gamma)) if angle != 90]
        if len(oblique) != 1:
            return None
        settings = [sg for sg in settings if sg.qualifier in (oblique[0], oblique[0] + "1")]
    else:
        settings = [sg for sg in settings if sg.qualifier == settings[0].qualifier]
    return with_mark(settings[0], bare_origin(block, settings[0], origin), lattice) if settings else None


def operators(block, cell):
    for tag in OPERATOR_TAGS:
        values = block.find_values(tag)
        if len(values) > 0:
            return [gemmi.Op(gemmi.cif.as_string(v)) for v in values]
    magnetic = magnetic_operators(block)
    if magnetic is not None:
        return magnetic
    origin, lattice, _ = setting_code(block)
    name = stated(block, NAME_TAGS)
    if name is not None:
        sg = gemmi.find_spacegroup_by_name(name)
        if sg is None:
            return None
        if ":" not in name:
            sg = with_mark(sg, bare_origin(block, sg, origin), lattice)
        if not setting_code(block)[2]:
            sg = monoclinic_on_cell_axis(sg, name, cell)
        return list(sg.operations())
    reference = stated(block, REFERENCE_TAGS)
    number = stated(block, NUMBER_TAGS)
    sg = None
    if reference is not None:
        sg = gemmi.find_spacegroup_by_name(reference)
        if sg is not None and setting_code(block)[2]:
            sg = group_setting(sg.number, block, cell)
        elif sg is not None and ":" not in reference:
            sg = with_mark(sg, bare_origin(block, sg, origin), lattice)
    elif number is not None and number.isdigit():
        sg = group_setting(int(number), block, cell)
    return list(sg.operations()) if sg is not None else None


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
    share, shares = map(int, sys.argv[3].split("/")) if len(sys.argv) > 3 else (0, 1)
    paths = []
    for folder, _, names in os.walk(root):
        paths += [os.path.join(folder, n) for n in names if n.endswith((".cif", ".mcif"))]
    lines = []
    for path in sorted(paths)[share::shares]:
        relative = os.path.relpath(path, root)
        try:
            block = gemmi.cif.read(path).sole_block()
            structure = gemmi.make_small_structure_from_block(block)
            ops = operators(block, structure.cell)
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
        if magnetic_operators(block) is not None:
            lines.append(f"LATTICE {lattice_letter(ops)}")
        lines.append("END")
    with open(target, "w") as out:
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
