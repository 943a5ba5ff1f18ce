"""Objects that loading reads from an object stream (the Pages nodes, the
Info dictionary) read the same whether they sit in the stream beside many
other members, alone or in the file's body."""
import json

import pytest

import _quorvane
from tests.fixtures.pdf_builder import build_pdf, build_pdf_with_object_stream, stream

TITLE = "Minutes of the hearing"
FILLERS = 300  # structure-element-like members that nothing on the page needs


def objects_of(pages):
    """1 catalog, 2 Pages root, 3 Info, 4 font; then for each entry of
    `pages` (a list of lines per page) a Pages node when `nested`, a page and
    its content; then the fillers."""
    objects = [
        "<< /Type /Catalog /Pages 2 0 R >>",
        None,
        "<< /Title (%s) /Producer (test) >>" % TITLE,
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
    ]
    kids = []
    for lines in pages:
        page = len(objects) + 1
        kids.append("%d 0 R" % page)
        objects.append(
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents %d 0 R"
            " /Resources << /Font << /F1 4 0 R >> >> >>" % (page + 1)
        )
        shown = " ".join("BT /F1 12 Tf 72 %d Td (%s) Tj ET" % (700 - 20 * i, line) for i, line in enumerate(lines))
        objects.append(stream(shown))
    objects[1] = "<< /Type /Pages /Kids [%s] /Count %d >>" % (" ".join(kids), len(pages))
    objects += ["<< /Type /StructElem /S /P /P 2 0 R /K %d >>" % i for i in range(FILLERS)]
    return objects


def nest_pages(objects):
    """Puts the pages under an intermediate Pages node, appended last."""
    middle = len(objects) + 1
    root_kids = objects[1]
    objects = list(objects)
    objects[1] = "<< /Type /Pages /Kids [%d 0 R] /Count 2 >>" % middle
    objects.append(root_kids.replace("/Type /Pages", "/Type /Pages /Parent 2 0 R"))
    return objects


PAGES = [["First page line one", "First page line two"], ["Second page text"]]
FILLER_NUMBERS = list(range(9, 9 + FILLERS))


def layouts():
    flat = objects_of(PAGES)
    nested = nest_pages(flat)
    middle = len(nested)
    return {
        "pages-node-and-info-with-fillers": (flat, [2, 3] + FILLER_NUMBERS),
        "pages-and-fonts-too": (flat, [2, 3, 4, 5, 7] + FILLER_NUMBERS),
        "nested-pages-nodes": (nested, [middle, 3, 2] + FILLER_NUMBERS),
        "info-alone-with-fillers": (flat, FILLER_NUMBERS + [3]),
    }


def outputs(data):
    return _quorvane.markdown_from_bytes(data), json.loads(_quorvane.extract_ir_json(data))


@pytest.mark.parametrize("layout", list(layouts()))
def test_objects_read_from_an_object_stream_match_the_same_objects_in_the_body(layout):
    objects, packed = layouts()[layout]
    in_body = outputs(build_pdf(objects, info=3))
    in_stream = outputs(build_pdf_with_object_stream(objects, packed, info=3))
    assert in_stream == in_body
    markdown, ir = in_stream
    assert "First page line two" in markdown and "Second page text" in markdown
    assert TITLE in json.dumps(ir)
