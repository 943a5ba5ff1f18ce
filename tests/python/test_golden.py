"""Golden files: a small input beside the exact output expected of it.

An input is tests/golden/<name>.<docx|xlsx|pptx|csv|pdf>; each expected
output beside it is <name>.<call>.<md|json>, where <call> names one of the
calls below (the function and its settings). A new case is a new file pair.

To write the expected files again from what the module gives, instead of
comparing, run the runner with QUORVANE_UPDATE_GOLDEN=1:

    QUORVANE_UPDATE_GOLDEN=1 PYTHONPATH=build/dev/python \
        build/venv-*/bin/python -m pytest -q tests/python/test_golden.py

then read every changed file (git diff): an expected output is the right
answer (for a PDF, the text as displayed, in reading order), not merely what
the module prints today. The PDF inputs (pdf-*.pdf) are made by
tests/fixtures/golden_pdfs.py, which writes the same bytes each time; after a
change to it, run it and then the update above."""
import os
import pathlib

import pytest

GOLDEN = pathlib.Path(__file__).resolve().parents[1] / "golden"
INPUT_SUFFIXES = (".docx", ".xlsx", ".pptx", ".csv", ".pdf")
UPDATE = os.environ.get("QUORVANE_UPDATE_GOLDEN") == "1"

FLIPPED = dict(include_document_properties=True, use_first_row_as_header=False, include_formulas=False,
               include_headers_footers=False)


def tables_ir(qv, data, fmt):
    if fmt == "csv":
        return qv.extract_csv_tables_ir_json(data, include_document_properties=True)
    return qv.extract_tables_ir_json(data, include_document_properties=True)


CALLS = {
    "markdown": lambda qv, data, fmt: qv.markdown_from_bytes(data, format=fmt),
    "markdown-human": lambda qv, data, fmt: qv.markdown_from_bytes(data, format=fmt, markdown_style="human"),
    "markdown-plain": lambda qv, data, fmt: qv.markdown_from_bytes(data, format=fmt, include_frontmatter=False),
    "markdown-human-plain": lambda qv, data, fmt: qv.markdown_from_bytes(
        data, format=fmt, markdown_style="human", include_frontmatter=False),
    "markdown-properties": lambda qv, data, fmt: qv.markdown_from_bytes(
        data, format=fmt, include_document_properties=True),
    "markdown-human-properties": lambda qv, data, fmt: qv.markdown_from_bytes(
        data, format=fmt, include_document_properties=True, markdown_style="human"),
    "markdown-flipped": lambda qv, data, fmt: qv.markdown_from_bytes(data, format=fmt, **FLIPPED),
    "markdown-human-flipped": lambda qv, data, fmt: qv.markdown_from_bytes(
        data, format=fmt, markdown_style="human", **FLIPPED),
    "ir": lambda qv, data, fmt: qv.extract_ir_json(data, format=fmt),
    "docling": lambda qv, data, fmt: qv.docling_from_bytes(data, format=fmt),
    "tables": tables_ir,
}


def input_of(expected):
    stem = expected.name.split(".", 1)[0]
    for suffix in INPUT_SUFFIXES:
        candidate = expected.with_name(stem + suffix)
        if candidate.is_file():
            return candidate
    raise AssertionError(f"{expected.name}: no input {stem}.<{'|'.join(s[1:] for s in INPUT_SUFFIXES)}> beside it")


def cases():
    return sorted(p for p in GOLDEN.iterdir() if p.suffix in (".md", ".json") and p.name.count(".") == 2)


@pytest.mark.parametrize("expected", cases(), ids=lambda p: p.name)
def test_output_matches_the_golden_file(qv, expected):
    call = expected.name.split(".")[1]
    assert call in CALLS, f"{expected.name}: unknown call {call!r} (one of {', '.join(CALLS)})"
    source = input_of(expected)
    actual = CALLS[call](qv, source.read_bytes(), source.suffix[1:])
    if UPDATE:
        expected.write_bytes(actual.encode("utf-8"))
        return
    assert actual == expected.read_bytes().decode("utf-8")
