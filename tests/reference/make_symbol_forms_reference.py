#!/usr/bin/python3
"""Writes tests/reference/symbol_forms.txt: space-group symbols in the written
forms users of other programs and papers type into an SPGR record, each with
the setting of gemmi's table it names (or none) and that setting's operators:

  kind|typed|setting|operators

- full: the full Hermann-Mauguin symbol of every setting of the Tables,
  spaced, once: where two settings share it (two origin choices, hexagonal
  and rhombohedral axes) it names origin choice 2 and the hexagonal axes,
  the program's defaults. The symbol is built from gemmi's table: the
  setting's short symbol gives each direction's plane, and the operators
  give the axis along every direction that has a plane (the rotation where
  a rotation and a screw axis share the direction, else the screw of the
  lowest subscript). Where a 2 and a 21 share a direction, a second row
  writes the 21 ("I 21/b 21/c 21/a", as the Tables write Ibca);
- e-glide: the e-glide names of every setting that has one, compact and
  spaced ("Cmce", "C m c e"), and their full symbols ("C 2/m 2/c 21/e"), as
  gemmi reads the names; without a mark origin choice 2, as "Ccca" reads;
- subscript: the short symbols with screw axes, subscripts written with an
  underscore or in parentheses ("P2_1/c", "P4(2)/mnm", "P 6_3/m m c");
- unique-c: short monoclinic symbols of a b glide, which no setting of unique
  axis b has: read as the setting of unique axis c they name ("P 21/b" is
  P 1 1 21/b), or none where gemmi has no such setting ("C 2/b");
- none: monoclinic full symbols of a glide along the unique axis, which name
  no group ("P 1 21/b 1"); gemmi knows no setting of them.

The operators are written as in space_groups.txt (nine rotation entries and
three translations in 24ths, sorted, ';' between them), at the origin of the
Tables (gemmi's); "none" rows have no setting and no operators.

It also writes tests/reference/symbol_record_forms.txt, the forms that must
read as they always have: "typed|setting", the setting gemmi names (blank
where it names none the program's table holds). For every setting of the
Tables: its name, in upper and lower case, without blanks, with the mark
after a blank (" :2") or left out, followed by a note; the short symbol of a
monoclinic setting of unique axis b; the bare H or R of the rhombohedral
groups. Then the spaced short symbols users type ("P 21/C", "C -1", "R -3 M
R") and the symbols of the refinement regression sets.
build/tests/crystal/symbol_readings writes how the program read each
(tests/crystal/data/symbol_readings_before.txt; see there).

Run once with Debian's python3 and python3-gemmi; the outputs are committed.
"""
import os
import re
import sys

import gemmi

sys.path.insert(0, os.path.dirname(__file__))
from make_space_group_records import operators  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
DEN = gemmi.Op.DEN
PLANES = 'abcdemn'
IDENTITY = ((1, 0, 0), (0, 1, 0), (0, 0, 1))


def multiply(a, b):
    return tuple(tuple(sum(a[i][k] * b[k][j] for k in range(3)) for j in range(3)) for i in range(3))


def apply(a, v):
    return tuple(sum(a[i][k] * v[k] for k in range(3)) for i in range(3))


def determinant(a):
    return (a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
            a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]))


def order(a):
    m = a
    for n in range(1, 7):
        if m == IDENTITY:
            return n
        m = multiply(m, a)
    raise ValueError('no order')


def lattice_repeat(direction, centrings):
    """The shortest lattice vector along the direction, as f/24 of it: f."""
    best = 24
    for c in centrings:
        for f in range(1, 24):
            # f/24 of the direction less the centring vector c (in DEN parts) is whole
            if all((f * d * DEN - 24 * x) % (24 * DEN) == 0 for d, x in zip(direction, c)):
                best = min(best, f)
    return best


def axis_subscripts(sg, direction):
    """The highest order n of a proper rotation along the direction and the
    subscripts m of its n-fold axes (0 for a rotation axis), or None."""
    centrings = list(sg.operations().cen_ops)
    repeat = lattice_repeat(direction, centrings)
    across = next(v for v in IDENTITY if any(
        direction[i] * v[j] - direction[j] * v[i] for i in range(3) for j in range(3)))
    found = {}
    for op in sg.operations():
        rot = tuple(tuple(v // DEN for v in row) for row in op.rot)
        if determinant(rot) != 1 or apply(rot, direction) != direction:
            continue
        n = order(rot)
        if n < 2:
            continue
        # the counter-clockwise rotation of the n-fold axes of order above 2
        if n > 2 and determinant((direction, across, apply(rot, across))) <= 0:
            continue
        # intrinsic translation: the mean of the translations of the powers, in units of 1/(24 n)
        total = [0, 0, 0]
        power = IDENTITY
        tran = [t * 24 // DEN for t in op.tran]
        for _ in range(n):
            moved = apply(power, tran)
            total = [a + b for a, b in zip(total, moved)]
            power = multiply(power, rot)
        i = next(i for i in range(3) if direction[i])
        # total = n * s * direction * 24, s the screw as a fraction of the direction
        s24n = total[i] // direction[i]
        assert all(total[j] == s24n * direction[j] for j in range(3)), (sg.xhm(), direction, total)
        # subscript m = n * s / repeat, s = s24n / (24 n)
        assert s24n % repeat == 0, (sg.xhm(), direction, s24n, repeat)
        found.setdefault(n, set()).add((s24n // repeat) % n)
    if not found:
        return None
    n = max(found)
    return n, found[n]


def directions(sg):
    """The directions of the symbol's positions after the lattice letter."""
    n = sg.number
    if n <= 74:
        return [(1, 0, 0), (0, 1, 0), (0, 0, 1)]
    if n <= 194:   # tetragonal, trigonal and hexagonal: c, then a, then a - b
        return [(0, 0, 1), (1, 0, 0), (1, -1, 0)]
    return [(1, 0, 0), (1, 1, 1), (1, -1, 0)]


def is_plane(word):
    return word in PLANES


def full_words(sg, screw_variant=False):
    """The full symbol's direction words, or None when it has no other full form."""
    words = sg.hm.split()[1:]
    if sg.number <= 15:
        return None
    out = []
    for word, direction in zip(words, directions(sg)):
        if not is_plane(word):
            out.append(word)
            continue
        axis = axis_subscripts(sg, direction)
        if axis is None:
            out.append(word)
            continue
        n, subscripts = axis
        if screw_variant and n == 2 and subscripts == {0, 1}:
            m = 1
        else:
            m = 0 if 0 in subscripts else min(subscripts)
        out.append('%d%s/%s' % (n, str(m) if m else '', word))
    return out


def default_setting(sg):
    """The row a symbol without mark names: origin choice 2, hexagonal axes."""
    if sg.ext in ('1', 'R'):
        other = gemmi.find_spacegroup_by_name(sg.hm + (':2' if sg.ext == '1' else ':H'))
        assert other is not None, sg.xhm()
        return other
    return sg


def e_names(settings):
    """Each setting's e-glide name, as gemmi reads it (one letter of the short symbol an e)."""
    names = []
    for sg in settings:
        words = sg.hm.split()
        for i in range(1, len(words)):
            if words[i] not in ('a', 'b', 'c'):
                continue
            name = ' '.join(words[:i] + ['e'] + words[i + 1:])
            found = gemmi.find_spacegroup_by_name(name)
            if found is not None and found.hm == sg.hm:
                names.append((name, i, sg))
    return names


def main():
    settings = list(gemmi.spacegroup_table_itb())
    rows = []
    seen = set()

    def add(kind, typed, sg):
        key = (kind, typed)
        if key in seen:
            return
        seen.add(key)
        if sg is None:
            rows.append('|'.join([kind, typed, '', '']))
        else:
            rows.append('|'.join([kind, typed, sg.xhm(), operators(sg)]))

    for sg in settings:
        target = default_setting(sg)
        for variant in (False, True):
            words = full_words(sg, variant)
            if words is None or words == sg.hm.split()[1:]:
                continue
            add('full', ' '.join([sg.hm.split()[0]] + words), target)

    for name, position, sg in e_names(settings):
        target = default_setting(sg)
        assert gemmi.find_spacegroup_by_name(name.replace(' ', '')).hm == sg.hm
        add('e-glide', name.replace(' ', ''), target)
        add('e-glide', name, target)
        words = full_words(sg)
        if words is not None:
            words[position - 1] = re.sub('[abc]$', 'e', words[position - 1])
            add('e-glide', ' '.join([sg.hm.split()[0]] + words), target)

    for sg in settings:
        words = sg.hm.split()
        if not any(re.fullmatch(r'-?[2-6][1-5](/.)?', w) for w in words[1:]):
            continue
        target = default_setting(sg)
        if sg.number <= 15:   # the short symbol of the monoclinic settings of unique axis b
            if words[1] != '1' or words[3] != '1':
                continue
            words = words[:1] + words[2:3]
        subscript = [re.sub(r'^(-?[2-6])([1-5])', r'\1_\2', w) for w in words]
        brackets = [re.sub(r'^(-?[2-6])([1-5])', r'\1(\2)', w) for w in words]
        add('subscript', ''.join(subscript), target)
        add('subscript', ''.join(brackets), target)
        add('subscript', ' '.join(subscript), target)

    for lattice in 'PIAC':
        for direction in ('2/b', '21/b', 'b'):
            found = gemmi.find_spacegroup_by_name('%s 1 1 %s' % (lattice, direction))
            add('unique-c', '%s %s' % (lattice, direction), found)
            add('unique-c', '%s%s' % (lattice, direction), found)
            full = '%s 1 %s 1' % (lattice, direction)
            assert gemmi.find_spacegroup_by_name(full) is None, full
            add('none', full, None)
    for full in ('P 1 1 21/c', 'P 1 1 c', 'P 21/a 1 1', 'P a 1 1'):
        assert gemmi.find_spacegroup_by_name(full) is None, full
        add('none', full, None)

    kept = []
    for sg in settings:
        name, hm, ext = sg.xhm(), sg.hm, sg.ext.strip('\x00 ')
        forms = [name, name.upper(), name.lower(), ''.join(name.split()), ''.join(name.split()).upper(),
                 name + '  phase one', ''.join(name.split()) + ' # note']
        if ext:
            forms += [hm + ' :' + ext, hm.upper() + ' :' + ext]
            if ext in ('H', 'R'):
                forms += [hm + ' ' + ext, ''.join(hm.split()) + ext]
        if 3 <= sg.number <= 15 and hm.split()[1] == '1' and hm.split()[3] == '1':
            short = hm.split()[0] + ' ' + hm.split()[2]
            forms += [short, short.upper(), ''.join(short.split()), short + '  monoclinic']
        for form in forms:
            kept.append((form, name))
        # without a mark: origin choice 2 and the hexagonal axes
        if ext in ('2', 'H'):
            for form in (hm, hm.upper(), ''.join(hm.split()), hm + '  phase one'):
                kept.append((form, name))
    by_hand = [('P 21/C', 'P 1 21/c 1'), ('C -1', ''), ('I -1', ''), ('F 2/M', ''), ('C 4/M', ''),
               ('R -3 M R', 'R -3 m:R'), ('P 31 2 1', 'P 31 2 1'), ('P 32', 'P 32'), ('P 32 2 1', 'P 32 2 1'),
               ('R 3 2', 'R 3 2:H'), ('R32', 'R 3 2:H')]
    regression = [('F -4 3 M', 'F -4 3 m'), ('F D 3 M', 'F d -3 m:2'), ('F M 3 M', 'F m -3 m'), ('P -1', 'P -1'),
                  ('P 63/M M C', 'P 63/m m c'), ('P B N M', 'P b n m'), ('R -3 C', 'R -3 c:H')]
    for form, name in by_hand + regression:
        assert not name or gemmi.find_spacegroup_by_name(name).xhm() == name, name
        kept.append((form, name))
    with open(os.path.join(HERE, 'symbol_record_forms.txt'), 'w') as out:
        out.write('# generated by make_symbol_forms_reference.py from gemmi %s\n' % gemmi.__version__)
        seen_forms = set()
        for form, name in kept:
            if form not in seen_forms:
                seen_forms.add(form)
                out.write('%s|%s\n' % (form, name))

    with open(os.path.join(HERE, 'symbol_forms.txt'), 'w') as out:
        out.write('# generated by make_symbol_forms_reference.py from gemmi %s\n' % gemmi.__version__)
        out.write('\n'.join(rows) + '\n')
    print('%d rows' % len(rows))


if __name__ == '__main__':
    main()
