"""The two PDF reports: the inspection object and the fonts report, their
exact JSON forms and their errors. Every corpus PDF goes through both in the
corpus sweep (test_corpus_sweep.py), which checks their form there."""
import io
import json
import re

import pytest
from reportlab.lib import pdfencrypt
from reportlab.pdfgen import canvas

from fixtures.pdf_builder import build_pdf, stream, text_pages_pdf

INSPECTION_KEYS = ["classification", "confidence", "page_count", "pages_needing_ocr", "has_encoding_issues"]
FONT_KEYS = ["font_name", "raw_font_names", "resource_names", "pages", "text_item_count"]


def reportlab_pdf(pages, encrypt=None):
    buffer = io.BytesIO()
    drawing = canvas.Canvas(buffer, encrypt=encrypt)
    for lines in pages:
        for index, line in enumerate(lines):
            drawing.drawString(72, 720 - 18 * index, line)
        drawing.showPage()
    drawing.save()
    return buffer.getvalue()


def ordered_object(text):
    """The members of a JSON object in written order (json.loads keeps it)."""
    return json.loads(text, object_pairs_hook=lambda pairs: pairs)


def test_a_text_page_gives_the_inspection_object_in_its_fixed_form(qv):
    data = reportlab_pdf([["The quick brown fox jumps over the lazy dog."] * 20])
    text = qv.inspect_pdf_json(data)
    assert text == (
        '{"classification":"TextBased","confidence":1.0,"page_count":1,'
        '"pages_needing_ocr":[],"has_encoding_issues":false}'
    )


def test_confidence_is_the_shortest_text_of_the_float(qv, corpus):
    # Scans are judged with a confidence of 0.95, a float with no exact
    # decimal form; the widened double would print 0.949999988079071.
    scans = [p for p in sorted((corpus / "pdf").glob("scan-*.pdf")) if "ocr-text" not in p.name]
    reports = [qv.inspect_pdf_json(p.read_bytes()) for p in scans]
    found = [json.loads(report)["confidence"] for report in reports]
    texts = [re.search(r'"confidence":([^,]*)', report).group(1) for report in reports]
    assert 0.95 in found and "0.95" in texts and all(len(t) < 12 for t in texts)


ERROR_CASES = [
    (b"", "Not a PDF: file is empty"),
    (b"\x89PNG\r\n\x1a\n" + bytes(64), "Not a PDF: file appears to be a PNG image"),
    (b"just some words of plain text, nothing more " * 4, "Not a PDF: file appears to be plain text"),
]


@pytest.mark.parametrize("function", ["inspect_pdf_json", "inspect_pdf_fonts_json"])
@pytest.mark.parametrize("data, message", ERROR_CASES)
def test_input_that_is_no_pdf_raises_the_diagnosis(qv, function, data, message):
    with pytest.raises(ValueError) as failure:
        getattr(qv, function)(data)
    assert str(failure.value) == message


@pytest.mark.parametrize("function", ["inspect_pdf_json", "inspect_pdf_fonts_json"])
def test_a_user_password_makes_both_reports_fail(qv, function):
    data = reportlab_pdf([["secret"]], encrypt=pdfencrypt.StandardEncryption("user", "owner"))
    with pytest.raises(ValueError, match="^PDF is encrypted$"):
        getattr(qv, function)(data)


def fonts_of(qv, data):
    report = ordered_object(qv.inspect_pdf_fonts_json(data))
    assert [key for key, _ in report] == ["diagnostics", "fonts"]
    assert [key for key, _ in report[0][1]] == INSPECTION_KEYS
    fonts = [dict(entry) for entry in report[1][1]]
    assert all(list(entry) == FONT_KEYS for entry in fonts)
    return fonts


def test_subset_copies_of_one_font_gather_under_one_name(qv):
    data = text_pages_pdf([
        [("F1", "ABCDEF+Arial", "Hello world")],
        [("F3", "GHIJKL+Arial", "Second page"), ("F9", "Unused", None)],
    ])
    fonts = fonts_of(qv, data)
    assert fonts[0] == {
        "font_name": "Arial",
        "raw_font_names": ["ABCDEF+Arial", "GHIJKL+Arial"],
        "resource_names": ["F1", "F3"],
        "pages": [1, 2],
        "text_item_count": 2,
    }
    assert fonts[1]["font_name"] == "Unused"
    assert fonts[1]["text_item_count"] == 0 and fonts[1]["pages"] == [2]


def test_text_from_a_form_with_its_own_font_is_counted_under_its_resource_name(qv):
    font = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"
    data = build_pdf([
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R"
        " /Resources << /XObject << /Fm1 5 0 R >> >> >>",
        stream("/Fm1 Do"),
        stream("BT /R1 12 Tf 72 700 Td (Inside the form) Tj ET",
               "/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources << /Font << /R1 %s >> >>" % font),
    ])
    assert fonts_of(qv, data) == [
        {"font_name": "R1", "raw_font_names": [], "resource_names": ["R1"], "pages": [1], "text_item_count": 1}
    ]


def test_font_without_base_font_is_named_by_its_resource(qv):
    fonts = fonts_of(qv, text_pages_pdf([[("R7", None, "Text")]]))
    assert [(f["font_name"], f["raw_font_names"]) for f in fonts] == [("R7", ["R7"])]


def test_font_names_are_escaped_and_keep_their_letters(qv):
    # #22 is a quotation mark, #01 a control character, #C3#A9 an e with acute.
    data = text_pages_pdf([[("F1", "Caf#C3#A9#22Bold#01", None)]])
    text = qv.inspect_pdf_fonts_json(data)
    assert '"font_name":"Café\\"Bold\\u0001"' in text
    assert fonts_of(qv, data)[0]["font_name"] == 'Café"Bold\x01'


def test_equal_counts_list_names_in_byte_order(qv):
    data = text_pages_pdf([[("F1", "Zeta", None), ("F2", "Alpha", None), ("F3", "Alph", None)]])
    assert [f["font_name"] for f in fonts_of(qv, data)] == ["Alph", "Alpha", "Zeta"]


def test_a_document_without_fonts_lists_none(qv):
    data = build_pdf([
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
    ])
    text = qv.inspect_pdf_fonts_json(data)
    assert text.startswith('{"diagnostics":{"classification":') and text.endswith(',"fonts":[]}')
