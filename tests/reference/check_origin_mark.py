#!/usr/bin/python3
"""Reads CIF files of the CIF export with gemmi as a reader that goes by the
space-group name alone, and checks that it builds the structure the file
holds.

Usage (Debian's /usr/bin/python3 with python3-gemmi):
  check_origin_mark.py FILE.cif ...

For each phase block: the full unit cell gemmi builds from the block as it
stands (every site under the operators of its _symmetry_equiv_pos_as_xyz
loop) is the full unit cell gemmi builds after the operator loop and
_symmetry_space_group_name_H-M are removed, so that only
_space_group_name_H-M_alt names the group (a bare "P n c b" is origin
choice 1 for gemmi; origin choice 2 needs its mark). Positions are compared
modulo 1 within 1e-4.

Prints one line per block; exits with 1 and the reason on the first
disagreement.
"""
import sys

import gemmi

TOLERANCE = 1e-4


def wrapped(xyz):
    return tuple(round(v % 1.0, 6) % 1.0 for v in xyz)


def same_cell(a, b):
    """Every position of each list lies within the tolerance of one of the other."""
    def near(p, q):
        return all(min(abs(x - y), 1.0 - abs(x - y)) < TOLERANCE for x, y in zip(p, q))
    return len(a) == len(b) and all(any(near(p, q) for q in b) for p in a) and \
        all(any(near(q, p) for p in a) for q in b)


def cell_of_loop(block, small):
    ops = [gemmi.Op(gemmi.cif.as_string(t)) for t in block.find_loop('_symmetry_equiv_pos_as_xyz')]
    if not ops:
        raise ValueError('%s has no operator loop' % block.name)
    positions = []
    for site in small.sites:
        for op in ops:
            p = wrapped(op.apply_to_xyz(site.fract.tolist()))
            if not any(same_cell([p], [q]) for q in positions):
                positions.append(p)
    return positions


def cell_of_name(block):
    block.find_loop_item('_symmetry_equiv_pos_as_xyz').erase()
    block.find_pair_item('_symmetry_space_group_name_H-M').erase()
    small = gemmi.make_small_structure_from_block(block)
    sg = small.find_spacegroup()
    if sg is None:
        raise ValueError('%s: gemmi finds no space group for %s' % (block.name, small.spacegroup_hm))
    positions = []
    for site in small.get_all_unit_cell_sites():
        p = wrapped(site.fract.tolist())
        if not any(same_cell([p], [q]) for q in positions):
            positions.append(p)
    return sg, positions


def check(path):
    doc = gemmi.cif.read_file(path)
    for block in doc:
        if block.find_value('_cell_length_a') is None:
            continue
        name = gemmi.cif.as_string(block.find_value('_space_group_name_H-M_alt'))
        written = cell_of_loop(block, gemmi.make_small_structure_from_block(block))
        sg, read = cell_of_name(block)
        if not same_cell(written, read):
            raise ValueError('%s: %s read as %s builds other sites than the operators (%d against %d)' %
                             (path, name, sg.xhm(), len(read), len(written)))
        print('%s: %s read as %s, %d sites as the operators give' % (path, name, sg.xhm(), len(read)))


def main(paths):
    try:
        for path in paths:
            check(path)
    except ValueError as e:
        print('DISAGREEMENT:', e)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
