"""Objects that loading reads from an object stream (the Pages nodes, the
Info dictionary) read the same whether they sit in the stream beside many
other members, alone or in the file's body."""
import json

import pytest

import _quorvane
from tests.fixtures.pdf_builder import build_pdf, build_pdf_with_object_stream, object_stream, stream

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


def build_with_faulty_object_stream(objects, packed, fault, info=3):
    """The objects numbered in `packed` kept in one object stream, the rest
    in the body, and a cross-reference stream. A second object stream holds
    the first of `packed`'s fillers. The fault, one the PDF library does not
    read past: "count" (/N counts two members more than the header lists),
    "index" (the /Index of the cross-reference stream leaves out the object
    stream's entry), "nested" (that entry places the object stream inside
    the second one), "absent" (as "index", and the stream is not in the file)."""
    bodies = [body.encode("latin-1") if isinstance(body, str) else body for body in objects]
    held, other, xref = len(bodies) + 1, len(bodies) + 2, len(bodies) + 3
    aside = [number for number in packed if number in FILLER_NUMBERS][:1]
    inner = [number for number in packed if number not in aside]
    out = bytearray(b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n")
    rows = {}
    for number, body in enumerate(bodies, start=1):
        if number in inner:
            rows[number] = (2, held, inner.index(number))
        elif number in aside:
            rows[number] = (2, other, 0)
        else:
            rows[number] = (1, len(out), 0)
            out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
    rows[held] = (1, len(out), 0)
    if fault != "absent":
        out += b"%d 0 obj\n" % held + object_stream(inner, bodies, 2 if fault == "count" else 0) + b"\nendobj\n"
    rows[other] = (1, len(out), 0)
    out += b"%d 0 obj\n" % other + object_stream(aside, bodies) + b"\nendobj\n"
    if fault == "nested":
        rows[held] = (2, other, 1)
    rows[xref] = (1, len(out), 0)
    listed = [n for n in range(xref + 1) if not (fault in ("index", "absent") and n == held)]
    table = b"".join(bytes([rows.get(n, (0, 0, 65535))[0]]) + rows.get(n, (0, 0, 65535))[1].to_bytes(4, "big")
                     + rows.get(n, (0, 0, 65535))[2].to_bytes(2, "big") for n in listed)
    index = b" ".join(b"%d %d" % (start, count) for start, count in
                      [(0, held)] + ([(held, xref - held + 1)] if held in listed else [(held + 1, xref - held)]))
    out += (b"%d 0 obj\n<< /Type /XRef /Size %d /Index [%s] /W [1 4 2] /Root 1 0 R /Info %d 0 R /Length %d >>\n"
            b"stream\n" % (xref, xref + 1, index, info, len(table)) + table + b"\nendstream\nendobj\n")
    out += b"startxref\n%d\n%%%%EOF\n" % rows[xref][1]
    return bytes(out)


# The page tree (a middle Pages node included), the pages, the Info and the
# font all sit in the stream the library cannot open.
FAULTS = ["count", "index", "nested"]


@pytest.mark.parametrize("fault", FAULTS)
def test_a_page_tree_in_an_object_stream_the_library_cannot_open_is_read(fault):
    objects = nest_pages(objects_of(PAGES))
    packed = [2, 3, 4, 5, 7, len(objects)] + FILLER_NUMBERS
    data = build_with_faulty_object_stream(objects, packed, fault)
    pdfium = pytest.importorskip("pypdfium2")
    assert len(pdfium.PdfDocument(data)) == 2
    assert outputs(data) == outputs(build_pdf(objects, info=3))
    diagnostics = json.loads(_quorvane.inspect_pdf_json(data))
    assert diagnostics["page_count"] == 2 and diagnostics["classification"] == "TextBased"


def test_a_page_tree_that_cannot_be_found_is_refused_not_read_as_no_pages():
    objects = objects_of(PAGES)
    data = build_with_faulty_object_stream(objects, [2, 5, 7] + FILLER_NUMBERS, "absent")
    for call in (_quorvane.markdown_from_bytes, _quorvane.extract_ir_json, _quorvane.inspect_pdf_json):
        with pytest.raises(ValueError, match="the page tree cannot be read"):
            call(data)


def test_members_read_from_an_unopened_stream_are_charged_to_the_value_budget():
    """Two members of a million values each beside the page tree, in a
    stream whose header lists fewer members than it counts."""
    objects = objects_of(PAGES)
    for filler in FILLER_NUMBERS[1:3]:
        objects[filler - 1] = "[" + "0 " * 1_040_000 + "]"
    data = build_with_faulty_object_stream(objects, [2, 5, 7] + FILLER_NUMBERS, "count")
    with pytest.raises(ValueError, match="objects too large"):
        _quorvane.inspect_pdf_json(data)
