#!/usr/bin/env python3
"""Writes the Markdown of one document to stdout: what `make convert` runs.

    python3 scripts/convert.py FILE [FORMAT]

The format is FORMAT when given (".csv", "csv", "docx", ...), else the file's
extension when it names a format the module reads, else the module finds it
from the bytes. CSV text carries no mark in its bytes, so a CSV file needs its
".csv" extension or FORMAT=csv.
"""
import pathlib
import sys

import _quorvane

KNOWN_EXTENSIONS = {".csv", ".docx", ".xlsx", ".pptx", ".pdf"}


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
        markdown = _quorvane.markdown_from_bytes(path.read_bytes(), format=format_of(path, given))
    except (OSError, ValueError) as error:
        sys.exit(f"{path}: {error}")
    sys.stdout.write(markdown)


if __name__ == "__main__":
    main()
