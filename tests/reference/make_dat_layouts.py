#!/usr/bin/python3
"""Writes dat files of measured counts in the layouts users meet, and the
points an independent reader finds in those of the program's layout.

The counts are fityk's measured SiC_Zn.dat (the example's pattern, 20-100
degrees in steps of 0.02) and nacl01.dat (Debian package fityk,
/usr/share/fityk/samples/). Each file's first line gives start, step and the
angle of its own last count:

  dat_sic_zn.dat       95 counts from 42.00 degrees, ten a line in eight
                       columns, the last line holding five (the program's
                       layout)
  dat_nacl01.dat       all 840 counts of nacl01 from 19.9143 degrees, ten a
                       line (the program's layout)
  dat_eight_a_line.dat 80 counts from 42.00, eight a line
  dat_blank_lines.dat  60 counts from 42.00, ten a line, a blank line after
                       each count line but the last
  dat_count_esd.dat    50 counts from 42.00, ten a line, each count line
                       followed by a line of their e.s.d.s (square roots)

xylib's xyconv (Debian package libxy-bin) reads the two files of the
program's layout as riet7 files (start, step and end on the first line, then
the counts), and dat_layouts_reference.txt records what it found, in the
columns of format_reference.txt.

Run once with Debian's python:
    apt-get download fityk && dpkg-deb -x fityk_*.deb /tmp/fityk
    /usr/bin/python3 tests/reference/make_dat_layouts.py /tmp/fityk/usr/share/fityk/samples
"""
import math
import pathlib
import subprocess
import sys

DATA = pathlib.Path(__file__).resolve().parent.parent / "engine" / "data"


def measured(path):
    """(angle, count) of every line of a fityk sample."""
    points = []
    for line in open(path):
        angle, count = line.split()[:2]
        points.append((float(angle), int(float(count))))
    return points


def count_lines(values, per_line, form):
    return ["".join(form % v for v in values[k:k + per_line]) for k in range(0, len(values), per_line)]


def first_line(start, step, count, form="%9.3f%9.3f%9.3f"):
    return form % (start, step, start + step * (count - 1))


def write(name, lines):
    (DATA / name).write_text("\n".join(lines) + "\n")


def xyconv_row(name, code):
    out = subprocess.run(["xyconv", "-t", "riet7", str(DATA / name), "-"], check=True,
                         capture_output=True, text=True).stdout
    points = [tuple(float(v) for v in line.split()) for line in out.splitlines()
              if line.strip() and not line.startswith("#")]
    counts = [c for _, c in points]
    peak = max(range(len(counts)), key=lambda i: counts[i])
    return "%s %d %d %.6f %.6f %.1f %.1f %.1f %d %.1f" % (
        name, code, len(points), points[0][0], points[-1][0], counts[0], counts[-1], sum(counts),
        peak + 1, counts[peak])


def main(samples):
    sic = measured(pathlib.Path(samples) / "SiC_Zn.dat")
    nacl = measured(pathlib.Path(samples) / "nacl01.dat")
    first = next(i for i, (angle, _) in enumerate(sic) if abs(angle - 42.0) < 1e-6)
    counts = [c for _, c in sic[first:]]

    write("dat_sic_zn.dat", [first_line(42.0, 0.02, 95)] + count_lines(counts[:95], 10, "%8d"))
    nacl_step = (nacl[-1][0] - nacl[0][0]) / (len(nacl) - 1)
    write("dat_nacl01.dat", ["%10.4f%10.5f%10.4f" % (nacl[0][0], nacl_step, nacl[-1][0])] +
          count_lines([c for _, c in nacl], 10, "%8d"))
    write("dat_eight_a_line.dat", [first_line(42.0, 0.02, 80)] + count_lines(counts[:80], 8, "%8d"))
    blank = []
    for line in count_lines(counts[:60], 10, "%8d"):
        blank += [line, ""]
    write("dat_blank_lines.dat", [first_line(42.0, 0.02, 60)] + blank[:-1])
    pairs = zip(count_lines(counts[:50], 10, "%8d"),
                count_lines([math.sqrt(c) for c in counts[:50]], 10, "%8.2f"))
    write("dat_count_esd.dat", [first_line(42.0, 0.02, 50)] + [line for pair in pairs for line in pair])

    rows = ["# file FRMT points first-two-theta last-two-theta first-count last-count count-sum peak-point peak-count",
            "# read by xyconv (xylib) as riet7; written by tests/reference/make_dat_layouts.py",
            xyconv_row("dat_sic_zn.dat", 6), xyconv_row("dat_nacl01.dat", 6)]
    (DATA / "dat_layouts_reference.txt").write_text("\n".join(rows) + "\n")


if __name__ == "__main__":
    main(sys.argv[1])
