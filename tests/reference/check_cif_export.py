#!/usr/bin/python3
"""Reads a CIF file of the CIF export, or a CIF raw-data report, with two
independent CIF readers (gemmi and PyCifRW) and checks what they read.

Usage (Debian's /usr/bin/python3 with python3-gemmi and python3-pycifrw):
  check_cif_export.py FILE.cif [RECORDS] [SHIFT=x,y,z] [LABEL=N ...]
  check_cif_export.py --raw FILE.rcf SUMMARY

A CIF file: every byte is printable ASCII or a line end; both readers read it
without an error; in every phase block (a block with a cell)
- the space group that gemmi takes from the block's names has the operators
  of the block's own operator loop,
- the sites of each LABEL=N expand to N positions in gemmi's cell,
- Z * formula weight / (0.6023 V) is the written density within 1e-3,
  and the formula weight is the mass of _chemical_formula_sum within 1e-3,
- every bond distance and angle, recomputed with gemmi from its labels,
  symmetry codes and the block's operators, is the written value,
  and the labels of the geometry loops are atom-site labels.
With RECORDS (the project record file that was exported) the global block's
_publ_section_title is, for both readers, the TITL record's data as typed
(blanks around it dropped, every character that is not printable ASCII a
"?"), or "Untitled" without one; its _pd_meas_number_of_points is the number
of points of the measured grid the CIF2 record gives (first and last angle
and step: (last - first) / step + 1), or "?" without one; and the n-th phase block
has the cell of the n-th CELL record, the coordinates of the XYZ records, and
U(ij) equal to the BETA records' betas converted here: beta(ij) / (2 pi^2
a*_i a*_j) with gemmi's reciprocal cell. SHIFT is the origin shift of a
setting the program builds at another origin than the International Tables:
the file then holds the records' coordinates less the shift.

A raw-data report: both readers read it, and its rows are, in order, the
summary's lines (two-theta, observed and calculated intensity).

Prints one line per file checked; exits with 1 and the reason on the first
disagreement.
"""
import math
import re
import sys

import CifFile
import gemmi


class Disagreement(Exception):
    pass


def expect(condition, *what):
    if not condition:
        raise Disagreement(' '.join(str(w) for w in what))


def number(text):
    """The value of a CIF number such as 1.9485(13)."""
    return float(text.split('(')[0])


def unquoted(value):
    """A loop value as text: a quoted label without its quotes ("." stays ".")."""
    return gemmi.cif.as_string(value) if value[:1] in ('\'', '"') else value


def rounding(text):
    """Half a unit of the last decimal written."""
    digits = text.split('(')[0]
    decimals = len(digits) - digits.index('.') - 1 if '.' in digits else 0
    return 0.5 * 10.0 ** -decimals


def read_both(path):
    data = open(path, 'rb').read()
    for n, line in enumerate(data.split(b'\n'), 1):
        bad = [b for b in line if not (32 <= b < 127)]
        expect(not bad, path, 'line', n, 'holds a byte that is not printable ASCII:', bad[:1])
    try:
        doc = gemmi.cif.read_file(path)
    except Exception as e:
        raise Disagreement('gemmi cannot read %s: %s' % (path, e))
    try:
        pycif = CifFile.ReadCif(path)
    except Exception as e:
        raise Disagreement('PyCifRW cannot read %s: %s' % (path, str(e).strip().splitlines()[0]))
    expect([b.name.lower() for b in doc] == [k.lower() for k in pycif.keys()],
           'the readers find other blocks:', [b.name for b in doc], list(pycif.keys()))
    return doc, pycif


# ---- the project's records, read here on their own ----

def project_phases(path):
    """Per phase: cell, and (label without blanks, xyz, betas) of its atoms."""
    rec = {}
    for line in open(path):
        if line[:3].upper() == 'END':
            break
        rec.setdefault(line[:4], []).append(line[10:].rstrip('\n'))
    jobt = rec.get('JOBT', ['0 1 1'])[0].split()
    nphase = max(1, min(10, int(jobt[2]) if len(jobt) > 2 else 1))
    atoms = []
    for k, data in enumerate(rec.get('XYZ ', [])):
        # The label is 4 characters; the engine writes the set number into the
        # rest of the label field, so the numbers start after the label.
        label = data[:4].replace(' ', '')
        values = [float(v) for v in data[4:].split()]
        betas = [0.0] * 6
        if k < len(rec.get('BETA', [])):
            betas = [float(v) for v in rec['BETA'][k][4:].split()[:6]]
        atoms.append((label, values[1:4], betas))
    phases, start = [], 0
    for p in range(nphase):
        counts = rec.get('PHNA', [])
        n = int(counts[p].split()[0]) if p < len(counts) else len(atoms) - start
        cell = [float(v) for v in rec['CELL'][p].split()[:6]]
        phases.append((cell, atoms[start:start + n]))
        start += n
    return phases


def project_records(path):
    """The record lines of the file before its end line, by key."""
    rec = {}
    for line in open(path, encoding='utf-8', errors='replace'):
        if line[:3].upper() == 'END':
            break
        rec.setdefault(line[:4].upper(), []).append(line.rstrip('\r\n'))
    return rec


def ascii_text(text):
    return ''.join(c if 32 <= ord(c) < 127 else '?' for c in text)


def check_global_block(path, doc, pycif, records):
    rec = project_records(records)
    titles = rec.get('TITL', [])
    want = ascii_text(titles[0][10:].strip(' ')) if titles else 'Untitled'
    block = doc.find_block('global')
    expect(block is not None, path, 'has no global block')
    got = gemmi.cif.as_string(block.find_value('_publ_section_title'))
    expect(got == want, path, ': gemmi reads the title', repr(got), 'for', repr(want))
    got = pycif['global']['_publ_section_title']
    expect(got == want, path, ': PyCifRW reads the title', repr(got), 'for', repr(want))
    points = block.find_value('_pd_meas_number_of_points')
    if 'CIF2' in rec:
        first, last, step = [float(v) for v in rec['CIF2'][0][10:].split()[:3]]
        want = str(round((last - first) / step) + 1)
    else:
        want = '?'
    expect(points == want, path, ': _pd_meas_number_of_points', points, 'for', want)


# ---- a CIF file of the export ----

def operators_of_loop(block):
    ops = [gemmi.Op(gemmi.cif.as_string(t)) for t in block.find_loop('_symmetry_equiv_pos_as_xyz')]
    expect(ops, block.name, 'has no operator loop')
    return ops


def op_key(op):
    return (tuple(tuple(row) for row in op.rot), tuple(t % gemmi.Op.DEN for t in op.tran))


def check_space_group(block, small, ops):
    sg = small.find_spacegroup()
    expect(sg is not None, block.name, ': gemmi finds no space group for', small.spacegroup_hm)
    got = sorted(op_key(op) for op in sg.operations())
    want = sorted(op_key(op) for op in ops)
    expect(got == want, block.name, ': gemmi reads', sg.xhm(), 'whose operators differ from the loop')


def check_density(block, cell, small):
    z, weight = block.find_value('_cell_formula_units_Z'), block.find_value('_chemical_formula_weight')
    density = block.find_value('_exptl_crystal_density_diffrn')
    formula = gemmi.cif.as_string(block.find_value('_chemical_formula_sum'))
    if '?' in (weight, density):
        expect(formula == '?', block.name, ': a formula without a weight')
        return
    computed = int(z) * number(weight) / (0.6023 * cell.volume)
    expect(abs(computed - number(density)) <= 1e-3 * computed, block.name,
           ': Z FW / (0.6023 V) =', computed, 'against the density', density)
    mass, content = 0.0, {}
    for symbol, count in re.findall(r'([A-Z][a-z]?)([0-9.]*)', formula):
        content[symbol] = float(count) if count else 1.0
        mass += gemmi.Element(symbol).weight * content[symbol]
    expect(abs(mass - number(weight)) <= 1e-3 * mass, block.name, ': the formula', formula,
           'weighs', mass, 'against', weight)
    # The formula is the content of gemmi's cell: occupancy summed over every site.
    expanded = {}
    for site in small.get_all_unit_cell_sites():
        expanded[site.element.name] = expanded.get(site.element.name, 0.0) + site.occ
    expect(all(abs(expanded.get(k, 0.0) - v) < 1e-3 for k, v in content.items()) and
           set(expanded) - {'X'} <= set(content), block.name, ': the formula', formula,
           'but the cell holds', expanded)


def check_multiplicities(block, small, wanted):
    counts = {}
    for site in small.get_all_unit_cell_sites():
        counts[site.label] = counts.get(site.label, 0) + 1
    for site in small.sites:
        if site.label in wanted:
            expect(counts[site.label] == wanted[site.label], block.name, ':', site.label, 'expands to',
                   counts[site.label], 'sites, not', wanted[site.label])


def position(ops, coords, label, code):
    if code == '.':
        op, t = ops[0], (0, 0, 0)
    else:
        n, digits = code.split('_')
        op, t = ops[int(n) - 1], [int(ch) - 5 for ch in digits]
    f = op.apply_to_xyz(coords[label])
    return gemmi.Fractional(f[0] + t[0], f[1] + t[1], f[2] + t[2])


def check_geometry(block, cell, ops, coords, slack):
    labels = set(coords)
    bonds = block.find('_geom_bond_', ['atom_site_label_1', 'atom_site_label_2', 'distance',
                                       'site_symmetry_2'])
    for central, outer, dist, code in ([unquoted(v) for v in row] for row in bonds):
        expect(central in labels and outer in labels, block.name, ': bond', central, outer,
               'names no atom site')
        d = cell.orthogonalize(position(ops, coords, outer, code) -
                               gemmi.Fractional(*coords[central])).length()
        expect(abs(d - number(dist)) <= rounding(dist) + slack, block.name, ': bond', central, outer,
               code, dist, 'is', d)
    angles = block.find('_geom_angle', ['_atom_site_label_1', '_atom_site_label_2', '_atom_site_label_3',
                                        '', '_site_symmetry_1', '_site_symmetry_3'])
    for first, vertex, third, value, code1, code3 in ([unquoted(v) for v in row] for row in angles):
        expect({first, vertex, third} <= labels, block.name, ': angle', first, vertex, third,
               'names no atom site')
        centre = cell.orthogonalize(gemmi.Fractional(*coords[vertex]))
        a = cell.orthogonalize(position(ops, coords, first, code1)) - centre
        b = cell.orthogonalize(position(ops, coords, third, code3)) - centre
        cosine = max(-1.0, min(1.0, a.dot(b) / (a.length() * b.length())))
        theta = math.degrees(math.acos(cosine))
        expect(abs(theta - number(value)) <= rounding(value) + 100 * slack, block.name, ': angle',
               first, vertex, third, value, 'is', theta)
    return len(bonds), len(angles)


def check_anisotropic(block, cell, atoms):
    rows = block.find('_atom_site_aniso_', ['label', 'U_11', 'U_22', 'U_33', 'U_12', 'U_13', 'U_23'])
    betas = {label: b for label, _, b in atoms}
    r = cell.reciprocal()
    star = [r.a, r.b, r.c]
    axes = [(0, 0), (1, 1), (2, 2), (0, 1), (0, 2), (1, 2)]
    for row in rows:
        label = unquoted(row[0])
        expect(label in betas, block.name, ': aniso label', label, 'is no atom of the records')
        for k, (i, j) in enumerate(axes):
            u = betas[label][k] / (2 * math.pi ** 2 * star[i] * star[j])
            expect(abs(u - number(row[k + 1])) <= rounding(row[k + 1]) + 1e-6, block.name, ':', label,
                   'U', k, row[k + 1], 'but the beta gives', u)
    return len(rows)


def check_cif(path, records, wanted, shift=(0.0, 0.0, 0.0)):
    doc, pycif = read_both(path)
    if records:
        check_global_block(path, doc, pycif, records)
    phases = project_phases(records) if records else None
    if phases is not None:
        phases = [(cell, [(label, [x - s for x, s in zip(xyz, shift)], betas) for label, xyz, betas in atoms])
                  for cell, atoms in phases]
    blocks = [b for b in doc if b.find_value('_cell_length_a') is not None]
    if phases is not None:
        expect(len(blocks) == len(phases), path, 'has', len(blocks), 'phase blocks for', len(phases),
               'phases')
    found = set()
    summary = []
    for n, block in enumerate(blocks):
        small = gemmi.make_small_structure_from_block(block)
        cell = small.cell
        ops = operators_of_loop(block)
        check_space_group(block, small, ops)
        check_density(block, cell, small)
        check_multiplicities(block, small, wanted)
        found.update(label for label in wanted if label in [s.label for s in small.sites])
        coords = {s.label: [s.fract.x, s.fract.y, s.fract.z] for s in small.sites}
        slack = 0.002
        anisotropic = 0
        if phases is not None:
            want_cell, atoms = phases[n]
            got = [cell.a, cell.b, cell.c, cell.alpha, cell.beta, cell.gamma]
            expect(all(abs(x - y) < 1e-4 for x, y in zip(got, want_cell)), block.name, ': cell', got,
                   'but the records hold', want_cell)
            expect(sorted(coords) == sorted(a[0] for a in atoms), block.name, ': sites', sorted(coords))
            coords = {label: xyz for label, xyz, _ in atoms}
            slack = 1e-5
            anisotropic = check_anisotropic(block, gemmi.UnitCell(*want_cell), atoms)
        bonds, angles = check_geometry(block, cell, ops, coords, slack)
        summary.append('%s: %s, %d sites, %d aniso, %d bonds, %d angles' % (
            block.name, small.find_spacegroup().xhm(), len(small.sites), anisotropic, bonds, angles))
    expect(found == set(wanted), path, ': no site labelled', sorted(set(wanted) - found))
    print('%s: %d blocks read by gemmi and PyCifRW; %s' % (path, len(doc), '; '.join(summary)))


# ---- a raw-data report ----

def check_raw(path, summary):
    doc, _ = read_both(path)
    expect(len(doc) == 1, path, 'has', len(doc), 'blocks')
    rows = doc[0].find('_pd_', ['proc_point_id', 'proc_2theta_corrected', 'proc_intensity_net',
                                'calc_intensity_net', 'proc_ls_weight'])
    lines = [l for l in open(summary) if l.strip()]
    expect(len(rows) == len(lines), path, 'has', len(rows), 'rows for', len(lines), 'summary lines')
    for n, (row, line) in enumerate(zip(rows, lines), 1):
        expect(int(row[0]) == n, path, 'row', n, 'is numbered', row[0])
        for k, (start, end) in enumerate([(0, 7), (7, 19), (19, 31)]):
            want = float(line[start:end])
            expect(abs(number(row[k + 1]) - want) <= rounding(row[k + 1]) + 1e-6, path, 'row', n,
                   row[k + 1], 'but the summary holds', want)
    print('%s: read by gemmi and PyCifRW; %d rows agree with %s' % (path, len(rows), summary))


def main(argv):
    try:
        if argv[0] == '--raw':
            check_raw(argv[1], argv[2])
        else:
            records = argv[1] if len(argv) > 1 and '=' not in argv[1] else None
            shift = [float(v) for a in argv[1:] if a.startswith('SHIFT=') for v in a[6:].split(',')]
            wanted = dict((a.rsplit('=', 1)[0], int(a.rsplit('=', 1)[1])) for a in argv[1:]
                          if '=' in a and not a.startswith('SHIFT='))
            check_cif(argv[0], records, wanted, shift or (0.0, 0.0, 0.0))
    except Disagreement as e:
        print('DISAGREEMENT:', e)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
