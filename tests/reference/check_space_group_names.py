#!/usr/bin/python3
"""Reads the space-group names of CIF files of the CIF export with gemmi, as
a reader that goes by the name alone would.

Usage (Debian's /usr/bin/python3 with python3-gemmi):
  check_space_group_names.py FILE.cif ...

Prints one line per phase block (a block with _space_group_name_H-M_alt):
  file|block|Hall symbol of the _alt name|number of the H-M name
where a name gemmi finds no group for gives "none".
"""
import sys

import gemmi


def group(name):
    sg = gemmi.find_spacegroup_by_name(name) if name else None
    return sg


def main(files):
    for path in files:
        doc = gemmi.cif.read(path)
        for block in doc:
            alt = block.find_value('_space_group_name_H-M_alt')
            if alt is None:
                continue
            hm = block.find_value('_symmetry_space_group_name_H-M')
            by_alt = group(gemmi.cif.as_string(alt))
            by_hm = group(gemmi.cif.as_string(hm)) if hm is not None else None
            print('|'.join([path, block.name, by_alt.hall if by_alt else 'none',
                            str(by_hm.number) if by_hm else 'none']))


if __name__ == '__main__':
    main(sys.argv[1:])
