#!/usr/bin/python3
"""Writes tests/reference/setting_code_reference.txt, the reference of the CIF
import's test of the settings a file states beside or in place of its symbol
(tests/phases/cif_import_test.cpp): a coordinate-system code with a bare
symbol, a space-group number or a reference symbol alone, with or without a
code; a short monoclinic symbol whose unique axis the cell or the operators
give; a symbol beside the number of another group with the operators of
one of them; operators of a setting at an origin the program does not build;
and, for every group with more than one setting in the program's table (the
International Tables' settings and the two outside them, "C 4 2 21" and
"C -4 2 b"), each setting's operators beside the group's standard short
symbol, as pymatgen writes them ("Pnma" beside the operators of "P m c n"),
on a cell whose oblique angle is that of a monoclinic setting's unique axis;
the settings on rhombohedral axes are left out.

Each case is a small structure whose symmetry the import's file states in
its own items; gemmi reads the same structure from a file that names the
setting with its setting mark instead ("P 42/n c m:1", "P b n m", "P 1 1
21/a"), or, where the setting is OPERATORS, expands it by the operators the
import's file lists (gemmi.Op), and every site is expanded into the unit cell
(images closer than 0.01 Angstrom merged). Writes, per case:

    CASE <name>
    ITEM <an item line of the import's file>    (one or more)
    CELL a b c alpha beta gamma
    ATOM <label> <type> x y z                     (the asymmetric unit)
    SETTING <the setting gemmi reads>
    SITE <element> x y z                          (the unit cell)
    END

Run once with Debian's python3 and python3-gemmi; the output is committed.
"""
import os

import gemmi

HERE = os.path.dirname(os.path.abspath(__file__))
MERGE_DISTANCE = 0.01   # Angstrom

TETRAGONAL = (8.0, 8.0, 6.0, 90, 90, 90)
CUBIC = (10.0, 10.0, 10.0, 90, 90, 90)
ORTHORHOMBIC = (5.0, 6.0, 7.0, 90, 90, 90)
HEXAGONAL = (5.0, 5.0, 13.0, 90, 90, 120)
ATOMS = [("Cl1", "Cl", 0.1, 0.2, 0.3), ("Cu1", "Cu", 0.0, 0.0, 0.0), ("O1", "O", 0.25, 0.3, 0.05)]

HM = "_space_group_name_H-M_alt"
CODE = "_space_group.IT_coordinate_system_code"
NUMBER = "_space_group_IT_number"
OLD_NUMBER = "_symmetry_Int_Tables_number"
REFERENCE = "_space_group.name_H-M_ref"

# The new axes a', b', c' of each code in terms of the reference axes, as
# gemmi changes the basis of a group's operators; the reversed monoclinic
# settings ("-b1") interchange the axes beside the unique one and reverse it.
AXES = {"abc": "x,y,z", "ba-c": "y,x,-z", "cab": "z,x,y", "-cba": "-z,y,x", "bca": "y,z,x", "a-cb": "x,-z,y"}
REVERSED = {"a": "-x,z,y", "b": "z,-y,x", "c": "y,x,-z"}


def code_setting(number, code):
    """The setting of the group that the code's axes name: the Tables setting whose operators are
    the reference setting's (of "-b1", those of "b1") on the code's axes."""
    settings = [sg for sg in gemmi.spacegroup_table_itb() if sg.number == number]
    if code in AXES:
        base, axes = settings[0], AXES[code]
    else:
        base = next(sg for sg in settings if sg.qualifier in (code[1:], code[1]))
        axes = REVERSED[code[1]]
    ops = base.operations()
    ops.change_basis_forward(gemmi.Op(axes))
    found = gemmi.find_spacegroup_by_ops(ops)
    assert found is not None, (number, code)
    # Where gemmi lists the code's own setting, it is that one.
    listed = [sg for sg in settings if sg.qualifier == code]
    assert not listed or listed[0].xhm() == found.xhm(), (number, code)
    return found.xhm()


for group, codes in ((62, AXES), (15, ("-b1", "-b2", "-b3", "-c1", "-a2"))):
    for c in codes:
        code_setting(group, c)

OPERATORS = "operators of the file"


def operator_loop(setting):
    """An operator loop listing gemmi's operators of the setting."""
    ops = gemmi.find_spacegroup_by_name(setting).operations()
    return ["loop_", "_symmetry_equiv_pos_as_xyz"] + ["'%s'" % op.triplet() for op in ops]


# name, the import's items, the cell, the setting gemmi reads (or OPERATORS).
CASES = [
    ("bare symbol with code 1", [HM + " 'P 42/n c m'", CODE + " 1"], TETRAGONAL, "P 42/n c m:1"),
    ("bare symbol with code 2", [HM + " 'P 42/n c m'", CODE + " 2"], TETRAGONAL, "P 42/n c m:2"),
    ("bare symbol with code 1abc", [HM + " 'P n n n'", CODE + " 1abc"], ORTHORHOMBIC, "P n n n:1"),
    ("bare symbol with code 2abc", [HM + " 'P n n n'", CODE + " 2abc"], ORTHORHOMBIC, "P n n n:2"),
    ("bare cubic symbol with code 1", [HM + " 'F d -3 m'", CODE + " '1'"], CUBIC, "F d -3 m:1"),
    ("bare cubic symbol with code 2", [HM + " 'F d -3 m'", CODE + " '2'"], CUBIC, "F d -3 m:2"),
    ("bare rhombohedral symbol with code h", [HM + " 'R -3 m'", CODE + " h"], HEXAGONAL, "R -3 m:H"),
    ("number of a group with one setting", [NUMBER + " 221"], CUBIC, "P m -3 m"),
    ("number of a group with two origins", [OLD_NUMBER + " 138"], TETRAGONAL, "P 42/n c m:2"),
    ("number with code 1", [NUMBER + " 138", CODE + " 1"], TETRAGONAL, "P 42/n c m:1"),
    ("number with code cab", [NUMBER + " 62", CODE + " cab"], ORTHORHOMBIC, "P b n m"),
    ("reference symbol alone", [REFERENCE + " 'P n m a'"], ORTHORHOMBIC, "P n m a"),
    ("reference symbol of a group with two origins alone", [REFERENCE + " 'F d -3 m'"], CUBIC, "F d -3 m:2"),
    ("reference symbol with code 1", [REFERENCE + " 'F d -3 m'", CODE + " 1"], CUBIC, "F d -3 m:1"),
    ("reference symbol with code cab", [REFERENCE + " 'P n m a'", CODE + " cab"], ORTHORHOMBIC, "P b n m"),
    ("monoclinic number, alpha oblique", [NUMBER + " 14"], (5.0, 6.0, 7.0, 100, 90, 90), "P 21/b 1 1"),
    ("monoclinic number, beta oblique", [NUMBER + " 14"], (5.0, 6.0, 7.0, 90, 100, 90), "P 1 21/c 1"),
    ("monoclinic number, gamma oblique", [NUMBER + " 14"], (5.0, 6.0, 7.0, 90, 90, 100), "P 1 1 21/a"),
    ("number with axes the group lists no setting of its own for", [NUMBER + " 18", CODE + " ba-c"], ORTHORHOMBIC,
     code_setting(18, "ba-c")),
    ("number of a group whose axes settings coincide, with code cab", [NUMBER + " 17", CODE + " cab"],
     ORTHORHOMBIC, code_setting(17, "cab")),
    ("number with the code of a reversed cell choice", [NUMBER + " 14", CODE + " -b1"], (5.0, 6.0, 7.0, 90, 100, 90),
     code_setting(14, "-b1")),
    ("number of a centred group with the code of a reversed cell choice", [NUMBER + " 5", CODE + " -b1"],
     (5.0, 6.0, 7.0, 90, 100, 90), code_setting(5, "-b1")),
    ("symbol with the code of a reversed cell choice", [HM + " 'P 1 21/a 1'", CODE + " -b1"],
     (5.0, 6.0, 7.0, 90, 100, 90), code_setting(14, "-b1")),
    ("number with origin and axes", [NUMBER + " 48", CODE + " 1cab"], ORTHORHOMBIC, "P n n n:1"),
    # The unique axis of a short monoclinic symbol from the cell's one oblique angle.
    ("short monoclinic symbol, gamma oblique", [HM + " 'P 21/a'"], (5.0, 6.0, 7.0, 90, 90, 100), "P 1 1 21/a"),
    ("short monoclinic symbol of a centred group, gamma oblique", [HM + " 'A 2/a'"], (5.0, 6.0, 7.0, 90, 90, 100),
     "A 1 1 2/a"),
    ("short monoclinic symbol, alpha oblique", [HM + " 'P 21/m'"], (5.0, 6.0, 7.0, 100, 90, 90), "P 21/m 1 1"),
    ("short monoclinic symbol, beta oblique", [HM + " 'P 21/a'"], (5.0, 6.0, 7.0, 90, 100, 90), "P 1 21/a 1"),
    # ... or from the operators the file lists, whatever the cell.
    ("short monoclinic symbol with the operators of its c-unique setting",
     [HM + " 'P 21/a'"] + operator_loop("P 1 1 21/a"), ORTHORHOMBIC, "P 1 1 21/a"),
    # A symbol beside the number of another group: the operators decide.
    ("symbol beside the number of another group, with the operators of the number's",
     [HM + " 'R -3 m'", NUMBER + " 167"] + operator_loop("R -3 c:H"), HEXAGONAL, "R -3 c:H"),
    ("symbol beside the number of another group, with the operators of the symbol's",
     [HM + " 'R -3 m'", NUMBER + " 167"] + operator_loop("R -3 m:H"), HEXAGONAL, "R -3 m:H"),
    # P 32 2 1 with the origin moved by c/3, as the AMCSD quartz file lists it.
    ("operators of a setting at an origin moved by a third of c",
     [HM + " 'P 32 2 1'", "loop_", "_symmetry_equiv_pos_as_xyz", "x,y,z", "-y,x-y,2/3+z", "-x+y,-x,1/3+z",
      "y,x,2/3-z", "-x,-x+y,1/3-z", "x-y,-y,-z"], HEXAGONAL, OPERATORS),
]


# The settings outside the Tables' list that the program's table holds, by their Hall symbols.
OTHER_SETTINGS = (("C 4 2 21", "C 4a 2", 90), ("C -4 2 b", "C -4 2ya", 117))


def system_cell(number, qualifier):
    """A cell of the crystal system of the group; a monoclinic one oblique on the setting's unique axis."""
    if number <= 2:
        return (5.0, 6.0, 7.0, 80, 95, 100)
    if number <= 15:
        axis = qualifier.lstrip("-")[0]
        return (5.0, 6.0, 7.0) + tuple(100 if k == axis else 90 for k in "abc")
    if number <= 74:
        return ORTHORHOMBIC
    if number <= 142:
        return TETRAGONAL
    if number <= 194:
        return HEXAGONAL
    return CUBIC


def loop_of(ops):
    return ["loop_", "_symmetry_equiv_pos_as_xyz"] + ["'%s'" % op.triplet() for op in ops]


def every_setting_cases():
    """Each setting of every group with more than one, its operators beside the group's standard short symbol."""
    groups = {}
    for sg in gemmi.spacegroup_table_itb():
        groups.setdefault(sg.number, []).append((sg.xhm(), sg.qualifier, list(sg.operations())))
    for name, hall, number in OTHER_SETTINGS:
        groups[number].append((name, "", list(gemmi.symops_from_hall(hall))))
    cases = []
    for number, settings in sorted(groups.items()):
        if len(settings) < 2:
            continue
        standard = gemmi.find_spacegroup_by_number(number).short_name()
        for name, qualifier, ops in settings:
            if name.endswith(":R"):
                continue
            cases.append(("operators of %s beside %s" % (name, standard),
                          [HM + " '%s'" % standard] + loop_of(ops), system_cell(number, qualifier), OPERATORS))
    return cases


CASES += every_setting_cases()


def cif_text(items, cell, atoms):
    lines = ["data_case"] + items
    for tag, value in zip(("length_a", "length_b", "length_c", "angle_alpha", "angle_beta", "angle_gamma"), cell):
        lines.append("_cell_%s %s" % (tag, value))
    lines += ["loop_", "_atom_site_label", "_atom_site_type_symbol", "_atom_site_fract_x", "_atom_site_fract_y",
              "_atom_site_fract_z"]
    lines += ["%s %s %s %s %s" % atom for atom in atoms]
    return "\n".join(lines) + "\n"


def file_operators(items):
    """The operators of the operator loop among the import's items."""
    start = items.index("_symmetry_equiv_pos_as_xyz") + 1
    return [gemmi.Op(item.strip("'")) for item in items[start:]]


def expanded(cell, ops):
    """Every site of ATOMS expanded into the unit cell by the operators."""
    sites = []
    for _, element, x, y, z in ATOMS:
        for op in ops:
            p = gemmi.Fractional(*op.apply_to_xyz([x, y, z])).wrap_to_unit()
            if not any(e == element and lattice_distance(cell, p, q) < MERGE_DISTANCE for e, q in sites):
                sites.append((element, p))
    return sites


def unit_cell(setting, cell, items):
    if setting == OPERATORS:
        return OPERATORS, expanded(gemmi.UnitCell(*cell), file_operators(items))
    block = gemmi.cif.read_string(cif_text([HM + " '%s'" % setting], cell, ATOMS)).sole_block()
    st = gemmi.make_small_structure_from_block(block)
    found = st.find_spacegroup()
    assert found is not None and found.xhm() == gemmi.find_spacegroup_by_name(setting).xhm(), setting
    sites = []
    for site in st.get_all_unit_cell_sites():
        p = site.fract.wrap_to_unit()
        if any(lattice_distance(st.cell, p, q) < MERGE_DISTANCE for _, q in sites):
            continue
        sites.append((site.element.name, p))
    return found.xhm(), sites


def lattice_distance(cell, a, b):
    """The distance between two fractional positions, over the nearest lattice image."""
    d = [a.x - b.x, a.y - b.y, a.z - b.z]
    d = [v - round(v) for v in d]
    best = None
    for i in (-1, 0, 1):
        for j in (-1, 0, 1):
            for k in (-1, 0, 1):
                length = cell.orthogonalize(gemmi.Fractional(d[0] + i, d[1] + j, d[2] + k)).length()
                best = length if best is None else min(best, length)
    return best


def main():
    out = ["# generated by make_setting_code_reference.py from gemmi %s" % gemmi.__version__]
    for name, items, cell, setting in CASES:
        xhm, sites = unit_cell(setting, cell, items)
        out.append("CASE " + name)
        out += ["ITEM " + item for item in items]
        out.append("CELL " + " ".join(str(v) for v in cell))
        out += ["ATOM %s %s %s %s %s" % atom for atom in ATOMS]
        out.append("SETTING " + xhm)
        out += ["SITE %s %.6f %.6f %.6f" % (element, p.x, p.y, p.z) for element, p in sites]
        out.append("END")
    with open(os.path.join(HERE, "setting_code_reference.txt"), "w") as f:
        f.write("\n".join(out) + "\n")
    print("%d cases" % len(CASES))


if __name__ == "__main__":
    main()
