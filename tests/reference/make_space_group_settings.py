#!/usr/bin/python3
"""Writes the space-group settings of the International Tables as the CIF
import uses them, from gemmi's table of those settings (530 with both origin
choices and both axes of the rhombohedral groups):

- tests/reference/space_group_settings.txt, the reference of the tests: one
  line per setting, "name|Hall symbol|ops" with the operators as in
  space_groups.txt (nine rotation entries, three translations in 24ths);
- crystal/tables_settings.inc: the settings the import can take a symbol from
  (name, Hall symbol, the group's number and the setting's axes as gemmi
  names them: "b1", "cab", blank for the reference axes), the settings outside the Tables' list whose names
  the import reads (kept when the program builds gemmi's operators for them,
  at the same origin), and the settings whose operators the program builds
  at another origin, with the shift x(program) = x(Tables) + shift;
- crystal/double_glide_symbols.inc: the e-glide symbols of every setting with
  the older symbol gemmi reads them as ("B m e b" -> "B m a b").

The program's side comes from the tool given as the only argument
(build/tests/crystal/program_operators): it reads one symbol a line as a CIF
file gives it and prints the operators the program builds for the symbol it
stores, in the format above (or "unread"). gemmi compares the two sets: a
setting is kept when they are equal, or equal after one origin shift found
here on a grid of eighths (the smallest such shift). Settings the program
cannot build are left out of the list.

Run once with Debian's python3 and python3-gemmi; the outputs are committed.
"""
import itertools
import os
import subprocess
import sys

import gemmi

# Settings outside the Tables' list that the program reads, checked in the reference too.
OTHER_SETTINGS = ('C 4 2 21', 'C -4 2 b')

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
DEN = gemmi.Op.DEN


def ops_of(group_ops):
    return [(tuple(v // DEN for row in op.rot for v in row), tuple((t * 24 // DEN) % 24 for t in op.tran))
            for op in group_ops]


def text_of(ops):
    return ';'.join(sorted(' '.join(str(v) for v in rot + tran) for rot, tran in ops))


def parse_text(text):
    ops = []
    for part in text.split(';'):
        v = [int(x) for x in part.split()]
        ops.append((tuple(v[:9]), tuple(v[9:])))
    return ops


def shifted(ops, s):
    """The operators seen from an origin where coordinates are x + s (s in 24ths)."""
    out = set()
    for rot, tran in ops:
        t = []
        for i in range(3):
            v = tran[i] + s[i] - sum(rot[3 * i + j] * s[j] for j in range(3))
            t.append(v % 24)
        out.add((rot, tuple(t)))
    return out


def origin_shift(tables, program):
    """The smallest shift s (24ths) with program = tables seen from x + s; None for none."""
    target = set(program)
    steps = [0, 3, -3, 6, -6, 9, -9, 12]
    candidates = sorted(itertools.product(steps, repeat=3), key=lambda s: (sum(abs(x) for x in s), s))
    for s in candidates:
        if shifted(tables, s) == target:
            return s
    return None


def cpp_text(text):
    return text.replace('\\', '\\\\').replace('"', '\\"')


def cpp_fraction(v):
    v = v / 24.0
    return ('%.4ff' % v).rstrip('0').replace('.f', '.0f')


def main(argv):
    tool = argv[0]
    settings = list(gemmi.spacegroup_table_itb())
    names = [sg.xhm() for sg in settings]
    program = subprocess.run([tool], input='\n'.join(names) + '\n', capture_output=True, text=True,
                             check=True).stdout.splitlines()
    assert len(program) == len(names)

    reference, kept, origins, unread = [], [], [], []
    for sg, name, built in zip(settings, names, program):
        tables = ops_of(sg.operations())
        reference.append('|'.join([name, sg.hall.strip(), text_of(tables)]))
        if built == 'unread':
            unread.append(name)
            continue
        s = origin_shift(tables, parse_text(built))
        if s is None:
            unread.append(name)
            continue
        kept.append((name, sg.hall.strip(), sg.number, sg.qualifier))
        if s != (0, 0, 0):
            origins.append((name, s))

    others = []
    built_others = subprocess.run([tool], input='\n'.join(OTHER_SETTINGS) + '\n', capture_output=True,
                                  text=True, check=True).stdout.splitlines()
    for name, built in zip(OTHER_SETTINGS, built_others):
        sg = gemmi.find_spacegroup_by_name(name)
        tables = ops_of(sg.operations())
        reference.append('|'.join([name, sg.hall.strip(), text_of(tables)]))
        if built != 'unread' and origin_shift(tables, parse_text(built)) == (0, 0, 0):
            others.append((name, sg.hall.strip(), sg.number, sg.qualifier))

    glides = []
    for sg in settings:
        words = sg.hm.split()
        for i in range(1, len(words)):
            if words[i] not in ('a', 'b', 'c'):
                continue
            e_name = ' '.join(words[:i] + ['e'] + words[i + 1:])
            found = gemmi.find_spacegroup_by_name(e_name)
            if found is None or found.xhm() != sg.xhm():
                continue
            older = found.hm
            if (e_name, older) not in glides:
                glides.append((e_name, older))

    version = gemmi.__version__
    with open(os.path.join(HERE, 'space_group_settings.txt'), 'w') as f:
        f.write('# generated by make_space_group_settings.py from gemmi %s\n' % version)
        f.write('\n'.join(reference) + '\n')

    with open(os.path.join(SOURCE, 'crystal', 'tables_settings.inc'), 'w') as f:
        f.write('// Generated by tests/reference/make_space_group_settings.py from gemmi %s.\n' % version)
        f.write('// The International Tables settings the program builds: %d of %d' % (len(kept), len(names)))
        f.write(' (left out: %s).\n' % ', '.join(unread) if unread else '.\n')
        f.write('constexpr std::array<TablesSetting, %d> TABLES_SETTINGS = {{\n' % len(kept))
        for name, hall, number, axes in kept:
            f.write('    {"%s", "%s", %d, "%s"},\n' % (name, cpp_text(hall), number, axes))
        f.write('}};\n\n')
        f.write('// Settings outside the Tables\' list whose names the import reads.\n')
        f.write('constexpr std::array<TablesSetting, %d> OTHER_SETTINGS = {{\n' % len(others))
        for name, hall, number, axes in others:
            f.write('    {"%s", "%s", %d, "%s"},\n' % (name, cpp_text(hall), number, axes))
        f.write('}};\n\n')
        f.write('// Settings the program builds at another origin: x(program) = x(Tables) + shift.\n')
        f.write('constexpr std::array<SettingOrigin, %d> SETTING_ORIGINS = {{\n' % len(origins))
        for name, s in origins:
            f.write('    {"%s", {%s}},\n' % (name, ', '.join(cpp_fraction(v) for v in s)))
        f.write('}};\n')

    with open(os.path.join(SOURCE, 'crystal', 'double_glide_symbols.inc'), 'w') as f:
        f.write('// Generated by tests/reference/make_space_group_settings.py from gemmi %s:\n' % version)
        f.write('// each e-glide symbol with the older symbol of the same setting.\n')
        f.write('constexpr std::array<DoubleGlide, %d> DOUBLE_GLIDE_SYMBOLS = {{\n' % len(glides))
        for e_name, older in glides:
            f.write('    {"%s", "%s"},\n' % (e_name, older))
        f.write('}};\n')
    print('%d settings, %d kept, %d at another origin, %d e-glide symbols' %
          (len(names), len(kept), len(origins), len(glides)))


if __name__ == '__main__':
    main(sys.argv[1:])
