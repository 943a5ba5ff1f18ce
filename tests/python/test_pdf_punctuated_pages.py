"""Pages of few words and much punctuation are read, not judged as garbage:
a contents page whose entries run to their page numbers over leaders, a
short program listing and a page of formulas. Each is the whole document,
so nothing else outweighs its punctuation."""
import io
import json

import pytest
from reportlab.pdfbase import pdfmetrics
from reportlab.pdfbase.ttfonts import TTFont
from reportlab.pdfgen import canvas

UNICODE_FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"

ENTRIES = [("Preface", 1), ("Scope", 3), ("Methods", 7), ("Results", 12), ("Notes", 19), ("Index", 24)]

# A program of short lines, most of them operators and brackets.
LISTING = ["while(*d++=*s++);", "p->x[i]=(q[j]<<2)|(r>>3);", "if(!(a&&b)||c){", "  *--p='\\0';", "}",
           "v={{1,2},{3,4}};", "s=~(t^u)&0xff;", "});"]

FORMULAS = ["\u2207\u00b7(\u2207\u00d7F) = 0", "\u2202\u209cu = \u0394u", "(f\u2218g)\u2032 = (f\u2032\u2218g)\u00b7g\u2032",
            "\u27e8\u03c8|H|\u03c8\u27e9 \u2265 E\u2080", "|z\u2081z\u2082| = |z\u2081|\u00b7|z\u2082|",
            "\u2225x+y\u2225 \u2264 \u2225x\u2225+\u2225y\u2225",
            "A \u2229 (B \u222a C) = (A \u2229 B) \u222a (A \u2229 C)", "\u00ac(p \u2227 q) \u21d4 (\u00acp \u2228 \u00acq)"]

# A program and formulas set in a proportional font: nothing but their
# brackets, which pair up, tells them from codes read through a wrong map.
PROGRAM = ["if (x[%d] != y[j]) { z += f(a, b); } // cmp" % k if k % 3 else
           "while (p[k] < q[%d]) { k = g(k, {c, d}); }" % k for k in range(18)]
EQUATIONS = ["f(x) = (a + b)^%d / (c - d) * [e + {g - h}]" % k if k % 2 else
             "g(y) = [(u - v) * (w + %d)] / {s + t}" % k for k in range(16)]


def one_page(draw):
    out = io.BytesIO()
    page = canvas.Canvas(out, pagesize=(612, 792))
    draw(page)
    page.showPage()
    page.save()
    return out.getvalue()


def contents_page(leader):
    """Titles on the left, page numbers set flush right, the gap between
    them filled with the leader repeated."""
    def draw(page):
        page.setFont("Helvetica-Bold", 14)
        page.drawString(72, 720, "Contents")
        page.setFont("Helvetica", 11)
        for row, (title, number) in enumerate(ENTRIES):
            y = 690 - 18 * row
            page.drawString(72, y, title)
            page.drawRightString(540, y, str(number))
            start = 72 + page.stringWidth(title + " ", "Helvetica", 11)
            room = 540 - page.stringWidth(" 99", "Helvetica", 11) - start
            page.drawString(start, y, leader * int(room // page.stringWidth(leader, "Helvetica", 11)))
    return one_page(draw)


def lines_page(lines, font, size):
    def draw(page):
        page.setFont(font, size)
        for row, line in enumerate(lines):
            page.drawString(72, 720 - 16 * row, line)
    return one_page(draw)


def formula_page():
    pdfmetrics.registerFont(TTFont("FormulaSans", UNICODE_FONT))
    return lines_page(FORMULAS, "FormulaSans", 12)


# Each case: the page and words of it the Markdown must hold.
PAGES = {
    "spaced-dots": (lambda: contents_page(". "), ["Contents", "Methods", "Index", "24"]),
    "dots-after-a-space": (lambda: contents_page(" ."), ["Preface", "Results", "19"]),
    "spaced-middle-dots": (lambda: contents_page("\u00b7 "), ["Scope", "Notes", "12"]),
    "spaced-underscores": (lambda: contents_page("_ "), ["Preface", "Index", "7"]),
    "program-listing": (lambda: lines_page(LISTING, "Courier", 10), ["while(*d++=*s++);", "s=~(t^u)&0xff;"]),
    "proportional-program": (lambda: lines_page(PROGRAM, "Helvetica", 10),
                             ["f(a,", "y[j])", "{c, d});"]),
    "proportional-formulas": (lambda: lines_page(EQUATIONS, "Helvetica", 11), ["(a + b)^3", "{s + t}"]),
    "formulas": (formula_page, ["\u2207\u00b7(\u2207\u00d7F) = 0", "(A \u2229 B) \u222a (A \u2229 C)"]),
}


@pytest.mark.parametrize("force_extract", [False, True])
@pytest.mark.parametrize("name", list(PAGES))
def test_a_page_of_leaders_code_or_formulas_is_read(qv, name, force_extract):
    make, words = PAGES[name]
    data = make()
    markdown = qv.markdown_from_bytes(data, force_extract=force_extract)
    assert "## Page: 1" in markdown
    for word in words:
        assert word in markdown
    diagnostics = json.loads(qv.inspect_pdf_json(data))
    assert diagnostics["classification"] == "TextBased"
    assert diagnostics["pages_needing_ocr"] == []
    assert diagnostics["has_encoding_issues"] is False


# Codes of a font read through the wrong map: signs and figures, no words.
SIGNS = ["J)*.;,1);@3)-2.;,'-))(=,):,'()*+,-./+0(,1./(2*21.(2)3", "(+.,;:@1'2)*/-0.(3)=;,@'.-+*"] * 3


def test_signs_still_read_as_garbage_unless_extraction_is_forced(qv):
    data = lines_page(SIGNS, "Helvetica", 10)
    assert "@" not in qv.markdown_from_bytes(data)
    diagnostics = json.loads(qv.inspect_pdf_json(data))
    assert diagnostics["pages_needing_ocr"] == [1]
    assert diagnostics["has_encoding_issues"] is True
    # A forced extraction writes the text layer all the same.
    assert SIGNS[1] in qv.markdown_from_bytes(data, force_extract=True)
