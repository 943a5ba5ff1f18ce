#!/usr/bin/env python3
"""Writes the Markdown of one document to stdout: what `make convert` runs.

    python3 scripts/convert.py FILE [FORMAT]

The format is FORMAT when given (".csv", "csv", "docx", ...), else the file's
extension when it names a format the module reads, else the module finds it
from the bytes. CSV text carries no mark in its bytes, so a CSV file needs its
".csv" extension or FORMAT=csv. Bytes that show no format are refused with a
line that says what the bytes can show.
"""
import pathlib
import sys

import _quorvane

KNOWN_EXTENSIONS = {".csv", ".docx", ".xlsx", ".pptx", ".pdf"}
UNKNOWN_FORMAT = ("the bytes show no format the module reads: a DOCX, XLSX or PPTX package or a PDF is "
                  "found from its bytes, CSV text never is; name it with FORMAT=csv (or FORMAT=docx, ...) "
                  "or give the file its extension")


def format_of(path, given):
    if given.strip():
        return given
    extension = path.suffix.lower()
    return extension if extension in KNOWN_EXTENSIONS else None


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit("usage: convert.py FILE [FORMAT]")
    path = pathlib.Path(sys.argv[1])
    given = sys.argv[2] if len(sys.argv) == 3 else ""
    try:
        content = path.read_bytes()
    except OSError as error:
        sys.exit(f"{path}: {error}")
    fmt = format_of(path, given)
    if fmt is None:
        try:
            fmt = _quorvane.detect_format(content)
        except ValueError as error:
            sys.exit(f"{path}: {UNKNOWN_FORMAT} ({error})")
    try:
        markdown = _quorvane.markdown_from_bytes(content, format=fmt)
    except ValueError as error:
        sys.exit(f"{path}: {error}")
    sys.stdout.write(markdown)


if __name__ == "__main__":
    main()
