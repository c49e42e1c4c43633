#!/usr/bin/python3
"""Systematic absences of the 230 space-group types, from gemmi.

For the first (reference) setting of each space-group number, writes the
spaced upper-case symbol the engine's parser reads and one bit per reflection
h, k, l = -8..8 (h slowest, l fastest; 1 = systematically absent), packed
four bits to a hex digit. Run once with Debian's /usr/bin/python3; the output
tests/engine/data/absences_230.txt is committed.
"""
import os
import gemmi

RANGE = range(-8, 9)
OUT = os.path.join(os.path.dirname(__file__), '..', 'engine', 'data', 'absences_230.txt')


def main():
    seen = set()
    lines = ['# number|symbol|absence bits for h,k,l in -8..8 (gemmi %s)' % gemmi.__version__]
    for sg in gemmi.spacegroup_table_itb():
        if sg.number in seen:
            continue
        seen.add(sg.number)
        ops = sg.operations()
        bits = ''.join('1' if ops.is_systematically_absent([h, k, l]) else '0'
                       for h in RANGE for k in RANGE for l in RANGE)
        bits += '0' * (-len(bits) % 4)
        digits = ''.join('%x' % int(bits[i:i + 4], 2) for i in range(0, len(bits), 4))
        lines.append('%d|%s|%s' % (sg.number, sg.hm.upper(), digits))
    assert len(seen) == 230
    with open(OUT, 'w') as f:
        f.write('\n'.join(lines) + '\n')


if __name__ == '__main__':
    main()
