"""What a page's content shows reaches the Markdown: text whose operators
carry a malformed operand, text painted many times over, raised reference
numbers and right-to-left words."""
import pytest

from fixtures.pdf_builder import build_pdf, stream

HELVETICA = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"


def one_page_pdf(content, fonts=None, xobjects="", extra_objects=()):
    """One Letter page drawing `content` with the fonts given as a
    resources entry (Helvetica as /F1 by default) and optional XObjects;
    `extra_objects` follow as objects 5 and on."""
    fonts = fonts or "/F1 %s" % HELVETICA
    resources = "/Font << %s >>" % fonts
    if xobjects:
        resources += " /XObject << %s >>" % xobjects
    return build_pdf(["<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R"
                      " /Resources << %s >> >>" % resources, stream(content), *extra_objects])


def test_a_malformed_operand_costs_no_text(qv):
    """Kerning in exponent form is a number; any other token that is no
    number adjusts nothing and leaves the strings around it shown; a text
    operator with one malformed number still sets what it can."""
    content = "\n".join([
        "BT /F1 1..5 Tf 11 TL 72 720 Td (Malformed numbers in the operands of text operators.) Tj",
        "T* [(Kern) 1.0E-4 (ing written in exponent form keeps both strings.)] TJ",
        "T* [(A negative adjust) -5.0E-4 (ment moves the pen a little.)] TJ",
        "T* [(Doubled) 1..5 ( full stops adjust nothing.)] TJ",
        "T* [(Two minus) --5 ( signs adjust nothing.)] TJ",
        "T* [(Mixed) +-3 ( signs adjust nothing.)] TJ",
        "T* [(A bare) word ( in the array adjusts nothing.)] TJ",
        "1..5 -22 Td (The line moved by a malformed offset.) Tj",
        "1 0 --5 1 72 560 Tm (The matrix with a malformed entry.) Tj",
        "1..5 0 (The quote operator with a malformed spacing.) \"",
        "ET",
    ])
    markdown = qv.markdown_from_bytes(one_page_pdf(content))
    for expected in ("Malformed numbers in the operands", "Kerning written in exponent form keeps both strings.",
                     "A negative adjustment moves", "Doubled full stops", "Two minus signs", "Mixed signs",
                     "A bare in the array", "The line moved by a malformed offset.",
                     "The matrix with a malformed entry.", "The quote operator with a malformed spacing."):
        assert expected in markdown


def _label_painted_32_times(nested):
    """A page whose chart label is painted 32 times at one spot: by a form
    drawn twice that draws a form twice, five levels down, or by 32 shows
    of the page's own content; the same word stands in the text above and
    below."""
    show = "BT /F1 10 Tf 300 650 Td (Revenue) Tj ET"
    forms = []
    if nested:
        levels = 5
        for level in range(1, levels + 1):
            if level < levels:
                body = "q /Fm%d Do Q q /Fm%d Do Q" % (level + 1, level + 1)
                resources = "<< /XObject << /Fm%d %d 0 R >> >>" % (level + 1, 5 + level)
            else:
                body, resources = show, "<< /Font << /F1 %s >> >>" % HELVETICA
            forms.append(stream(body, "/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources " + resources))
        drawing = "q /Fm1 Do Q q /Fm1 Do Q"
    else:
        drawing = " ".join([show] * 32)
    content = ("BT /F1 16 Tf 72 720 Td (Quarterly figures) Tj ET "
               "BT /F1 10 Tf 72 690 Td (The chart below shows the Revenue of each quarter.) Tj ET "
               + drawing + " BT /F1 10 Tf 72 600 Td (Revenue grew in every quarter of the year.) Tj ET")
    return one_page_pdf(content, xobjects="/Fm1 5 0 R" if nested else "", extra_objects=forms)


@pytest.mark.parametrize("nested", [True, False], ids=["nested forms", "page content"])
def test_text_painted_many_times_at_one_place_is_read_once(qv, nested):
    markdown = qv.markdown_from_bytes(_label_painted_32_times(nested))
    assert markdown.count("Revenue") == 3
    assert "\n\nRevenue\n\n" in markdown
