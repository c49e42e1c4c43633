#!/usr/bin/python3
"""Writes pattern files in the layout of xylib's xyconv, as users get them.

xyconv (Debian package libxy-bin) converts a measured file to two columns
under a header of "#" lines: the kind of the source file, the metadata it
found (one value a line, such as the wavelength) and the column names. Here
it converts the uxd fixture format_sample.uxd, metadata kept, into
format_sample_uxd_xyconv.xy. The points of that file are those of
format_sample.uxd, which format_reference.txt holds as xyconv read them.

Run once with Debian's python:
    /usr/bin/python3 tests/reference/make_xyconv_layouts.py
"""
import pathlib
import subprocess

DATA = pathlib.Path(__file__).resolve().parent.parent / "engine" / "data"

subprocess.run(["xyconv", str(DATA / "format_sample.uxd"), str(DATA / "format_sample_uxd_xyconv.xy")],
               check=True)
