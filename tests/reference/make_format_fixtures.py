#!/usr/bin/python3
"""Writes the small pattern files of the format tests and their reference tables.

The synthetic scan (47 points from 10.00 degrees in steps of 0.02, a peak on
a flat background) is written in the udf, uxd, xrdml, dat and powder CIF
layouts; fityk's measured sample nacl01.dat (Debian package fityk,
/usr/share/fityk/samples/) is taken as the xy file. Every file is then read
by xylib's xyconv (Debian package libxy-bin), an independent reader, and the
table format_reference.txt records what it found: point count, first and
last two-theta, first and last count and the sum of the counts.

Five counts at known angles (from 12.34 degrees in steps of 0.05) are written
in every layout the program reads, as angles_five.*, and format_angles.txt
holds the angle and count of each point: as xyconv reads the file, or, for
the two layouts xylib has no reader for, as the file itself gives them (gdf:
the header's start plus step times (i - 1); epf: its angle column).

Run once with Debian's python:
    apt-get download fityk && dpkg-deb -x fityk_*.deb /tmp/fityk
    /usr/bin/python3 tests/reference/make_format_fixtures.py \
        /tmp/fityk/usr/share/fityk/samples/nacl01.dat
"""
import math
import pathlib
import shutil
import subprocess
import sys

DATA = pathlib.Path(__file__).resolve().parent.parent / "engine" / "data"


class Scan:
    """A regular scan: count i (from 0) measured at start + step * i."""

    def __init__(self, start, step, counts):
        self.start, self.step, self.counts = start, step, counts

    def angles(self):
        return [self.start + self.step * i for i in range(len(self.counts))]

    def end(self):
        return self.start + self.step * (len(self.counts) - 1)


def peak_scan():
    # 47 points (short last lines in udf and dat): background 120 with a
    # Gaussian peak of height 2400 at 10.5 degrees
    start, step, points = 10.0, 0.02, 47
    x = [start + step * i for i in range(points)]
    return Scan(start, step, [round(120 + 2400 * math.exp(-0.5 * ((t - 10.5) / 0.06) ** 2)) for t in x])


FIVE = Scan(12.34, 0.05, [1200, 1530, 2210, 1640, 1190])


def write_udf(path, scan):
    c = scan.counts
    lines = ["SampleIdent,format test ,/", "Anode,Cu,/", "LabdaAlpha1, 1.54060,/",
             "DataAngleRange,  %7.4f,  %7.4f,/" % (scan.start, scan.end()),
             "ScanStepSize,   %5.3f,/" % scan.step, "RawScan"]
    for k in range(0, len(c), 8):
        lines.append("".join("%8d," % v for v in c[k:k + 8]))
    path.write_text("\n".join(lines) + "\n")


def write_uxd(path, scan):
    lines = ["; format test", "_FILEVERSION=1", "_WL1=1.540600", "; (Data for Range number 1)",
             "_DRIVE=COUPLED", "_STEPTIME=1.000000", "_STEPSIZE=%.6f" % scan.step,
             "_newstep= %.6f" % scan.step, "_START=%.6f" % scan.start, "_2THETACOUNTS"]
    lines += ["%10.4f %8d" % (x, v) for x, v in zip(scan.angles(), scan.counts)]
    path.write_text("\n".join(lines) + "\n")


def write_xrdml(path, scan):
    text = """<?xml version="1.0" encoding="UTF-8"?>
<xrdMeasurements xmlns="http://www.xrdml.com/XRDMeasurement/1.0" status="Completed">
  <xrdMeasurement measurementType="Scan" status="Completed">
    <usedWavelength intended="K-Alpha">
      <kAlpha1 unit="Angstrom">1.5405980</kAlpha1>
    </usedWavelength>
    <scan appendNumber="0" mode="Continuous" scanAxis="Gonio" status="Completed">
      <dataPoints>
        <positions axis="2Theta" unit="deg">
          <startPosition>%.4f</startPosition>
          <endPosition>%.4f</endPosition>
        </positions>
        <positions axis="Omega" unit="deg">
          <startPosition>%.4f</startPosition>
          <endPosition>%.4f</endPosition>
        </positions>
        <commonCountingTime unit="seconds">1.00</commonCountingTime>
        <intensities unit="counts">%s</intensities>
      </dataPoints>
    </scan>
  </xrdMeasurement>
</xrdMeasurements>
""" % (scan.start, scan.end(), scan.start / 2, scan.end() / 2, " ".join(str(v) for v in scan.counts))
    path.write_text(text)


def write_dat(path, scan):
    c = scan.counts
    lines = ["%10.4f%10.4f%10.4f" % (scan.start, scan.step, scan.end())]
    for k in range(0, len(c), 10):
        lines.append("".join("%8d" % v for v in c[k:k + 10]))
    path.write_text("\n".join(lines) + "\n")


def write_cif(path, scan):
    lines = ["data_format_test", "_pd_meas_2theta_range_min      %.3f" % scan.start,
             "_pd_meas_2theta_range_max      %.3f" % scan.end(),
             "_pd_meas_2theta_range_inc       %.3f" % scan.step, "loop_", "  _pd_meas_intensity_total"]
    lines += ["  %d" % v for v in scan.counts]
    path.write_text("\n".join(lines) + "\n")


def write_gdf(path, scan):
    # nine free lines, the marker, start, end and step, three free lines, counts
    lines = ["format test"] + [""] * 8 + ["<endc>"]
    lines += ["%10.4f" % v for v in (scan.start, scan.end(), scan.step)] + ["", "", ""]
    lines += ["%8d" % v for v in scan.counts]
    path.write_text("\n".join(lines) + "\n")


def write_xy(path, scan):
    lines = ["%.4f %d" % (x, v) for x, v in zip(scan.angles(), scan.counts)]
    path.write_text("\n".join(lines) + "\n")


def write_epf(path, scan):
    lines = ["%.4f %d %.3f" % (x, v, math.sqrt(v)) for x, v in zip(scan.angles(), scan.counts)]
    path.write_text("\n".join(lines) + "\n")


def xyconv(path, kind):
    out = subprocess.run(["xyconv", "-t", kind, str(path), "-"], check=True,
                         capture_output=True, text=True).stdout
    points = []
    for line in out.splitlines():
        fields = line.split()
        if len(fields) >= 2 and not line.startswith("#"):
            points.append((float(fields[0]), float(fields[1])))
    return points


def write_format_reference(nacl):
    scan = peak_scan()
    files = [("format_nacl01.xy", 2, "text", None),
             ("format_sample.udf", 3, "philips_udf", write_udf),
             ("format_sample.xrdml", 4, "xrdml", write_xrdml),
             ("format_sample.dat", 6, "riet7", write_dat),
             ("format_sample.uxd", 7, "uxd", write_uxd),
             ("format_sample.cif", 8, "pdcif", write_cif)]
    rows = ["# file FRMT points first-two-theta last-two-theta first-count last-count count-sum"
            " peak-point peak-count",
            "# read by xyconv (xylib); written by tests/reference/make_format_fixtures.py"]
    for name, code, kind, writer in files:
        target = DATA / name
        if writer is None:
            shutil.copyfile(nacl, target)
        else:
            writer(target, scan)
        p = xyconv(target, kind)
        peak = max(range(len(p)), key=lambda i: p[i][1])
        rows.append("%s %d %d %.6f %.6f %.1f %.1f %.1f %d %.1f" % (
            name, code, len(p), p[0][0], p[-1][0], p[0][1], p[-1][1], sum(v for _, v in p),
            peak + 1, p[peak][1]))
    (DATA / "format_reference.txt").write_text("\n".join(rows) + "\n")


def write_angle_reference():
    # file, FRMT, writer, xylib reader (None: the file's own angles)
    files = [("angles_five.gdf", 1, write_gdf, None),
             ("angles_five.xy", 2, write_xy, "text"),
             ("angles_five.udf", 3, write_udf, "philips_udf"),
             ("angles_five.xrdml", 4, write_xrdml, "xrdml"),
             ("angles_five.txt", 5, write_xy, "text"),
             ("angles_five.dat", 6, write_dat, "riet7"),
             ("angles_five.uxd", 7, write_uxd, "uxd"),
             ("angles_five.cif", 8, write_cif, "pdcif"),
             ("angles_five.epf", 9, write_epf, None)]
    rows = ["# file FRMT source, then two-theta and count of each point",
            "# source xyconv: read by xylib; header: gdf start + step * (i - 1); column: epf angles",
            "# written by tests/reference/make_format_fixtures.py"]
    for name, code, writer, kind in files:
        target = DATA / name
        writer(target, FIVE)
        if kind is not None:
            points, source = xyconv(target, kind), "xyconv"
        elif code == 1:
            points, source = list(zip(FIVE.angles(), FIVE.counts)), "header"
        else:
            points = [(float(f[0]), float(f[1])) for f in (l.split() for l in target.read_text().splitlines())]
            source = "column"
        rows.append("%s %d %s %s" % (name, code, source,
                                     " ".join("%.6f %.1f" % (x, y) for x, y in points)))
    (DATA / "format_angles.txt").write_text("\n".join(rows) + "\n")


def main():
    write_format_reference(pathlib.Path(sys.argv[1]))
    write_angle_reference()


if __name__ == "__main__":
    main()
