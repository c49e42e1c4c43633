#!/usr/bin/python3
"""Writes the small pattern files of the format tests and their reference table.

The synthetic scan (47 points from 10.00 degrees in steps of 0.02, a peak on
a flat background) is written in the udf, uxd, xrdml, dat and powder CIF
layouts; fityk's measured sample nacl01.dat (Debian package fityk,
/usr/share/fityk/samples/) is taken as the xy file. Every file is then read
by xylib's xyconv (Debian package libxy-bin), an independent reader, and the
table format_reference.txt records what it found: point count, first and
last two-theta, first and last count and the sum of the counts.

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
START, STEP, POINTS = 10.0, 0.02, 47   # short last lines in udf and dat


def angles():
    return [START + STEP * i for i in range(POINTS)]


def counts():
    # background 120 with a Gaussian peak of height 2400 at 10.5 degrees
    return [round(120 + 2400 * math.exp(-0.5 * ((x - 10.5) / 0.06) ** 2)) for x in angles()]


def end():
    return START + STEP * (POINTS - 1)


def write_udf(path):
    c = counts()
    lines = ["SampleIdent,format test ,/", "Anode,Cu,/", "LabdaAlpha1, 1.54060,/",
             "DataAngleRange,  %7.4f,  %7.4f,/" % (START, end()),
             "ScanStepSize,   %5.3f,/" % STEP, "RawScan"]
    for k in range(0, POINTS, 8):
        lines.append("".join("%8d," % v for v in c[k:k + 8]))
    path.write_text("\n".join(lines) + "\n")


def write_uxd(path):
    lines = ["; format test", "_FILEVERSION=1", "_WL1=1.540600", "; (Data for Range number 1)",
             "_DRIVE=COUPLED", "_STEPTIME=1.000000", "_STEPSIZE=%.6f" % STEP,
             "_newstep= %.6f" % STEP, "_START=%.6f" % START, "_2THETACOUNTS"]
    lines += ["%10.4f %8d" % (x, v) for x, v in zip(angles(), counts())]
    path.write_text("\n".join(lines) + "\n")


def write_xrdml(path):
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
""" % (START, end(), START / 2, end() / 2, " ".join(str(v) for v in counts()))
    path.write_text(text)


def write_dat(path):
    c = counts()
    lines = ["%10.4f%10.4f%10.4f" % (START, STEP, end())]
    for k in range(0, POINTS, 10):
        lines.append("".join("%8d" % v for v in c[k:k + 10]))
    path.write_text("\n".join(lines) + "\n")


def write_cif(path):
    lines = ["data_format_test", "_pd_meas_2theta_range_min      %.3f" % START,
             "_pd_meas_2theta_range_max      %.3f" % end(),
             "_pd_meas_2theta_range_inc       %.3f" % STEP, "loop_", "  _pd_meas_intensity_total"]
    lines += ["  %d" % v for v in counts()]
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


def main():
    nacl = pathlib.Path(sys.argv[1])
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
            writer(target)
        p = xyconv(target, kind)
        peak = max(range(len(p)), key=lambda i: p[i][1])
        rows.append("%s %d %d %.6f %.6f %.1f %.1f %.1f %d %.1f" % (
            name, code, len(p), p[0][0], p[-1][0], p[0][1], p[-1][1], sum(v for _, v in p),
            peak + 1, p[peak][1]))
    (DATA / "format_reference.txt").write_text("\n".join(rows) + "\n")


if __name__ == "__main__":
    main()
