"""Pages of few words and much punctuation are read, not judged as garbage:
a contents page whose entries run to their page numbers over leaders, a
short program listing, a page of formulas, and tables and charts drawn with
characters (a land register ruled with box-drawing characters, its cells
holding kanji and full-width figures, and a bar chart whose bars are block
elements). Each is the whole document, so nothing else outweighs its
punctuation, rules or bars."""
import io
import json

import pytest
from reportlab.pdfbase import pdfmetrics
from reportlab.pdfbase.cidfonts import UnicodeCIDFont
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
# A register of one parcel, each row one string as a register printer sets it.
REGISTER = [
    "┏━━━━━━━━━━━┯━━━━━━━━━━━━━━┯━━━━━━━━━━━━━━┓",
    "┃表題部（土地の表示）│調製　平成２年６月２０日　│不動産番号　１２００７７４┃",
    "┠─────┬─────┼──────────────┼──────────────┨",
    "┃所在　　　│　　　　　│大阪市中央区高麗橋四丁目　　│平成１年２月１３日変更　　┃",
    "┠─────┼─────┼──────────────┼──────────────┨",
    "┃①地番　　│②地目　　│③地積　㎡　　　　　　　　　│原因及びその日付　　　　　┃",
    "┠─────┼─────┼──────────────┼──────────────┨",
    "┃１６番３　│宅地　　　│　　　　　　　　１６１：１９│所有権移転　Parcel 16-3　┃",
    "┠─────┼─────┼──────────────┼──────────────┨",
    "┃１７番　　│宅地　　　│　　　　　　　　３７６：６５│③１６番５、１７番を合筆　┃",
    "┗━━━━━┷━━━━━┷━━━━━━━━━━━━━━┷━━━━━━━━━━━━━━┛",
]

# City, bar of block elements, figure.
BARS = [("Osaka", 31, 78), ("Kyoto", 22, 55), ("Nara", 12, 30), ("Kobe", 26, 65), ("Sakai", 17, 43)]

EQUATIONS = ["f(x) = (a + b)^%d / (c - d) * [e + {g - h}]" % k if k % 2 else
             "g(y) = [(u - v) * (w + %d)] / {s + t}" % k for k in range(16)]


def one_page(draw, pagesize=(612, 792)):
    out = io.BytesIO()
    page = canvas.Canvas(out, pagesize=pagesize)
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


def drawn_lines_page(font, size, lines):
    """Lines of characters that draw a table or a chart, on a landscape page."""
    def draw(page):
        page.setFont(font, size)
        for row, line in enumerate(lines):
            page.drawString(36, 540 - 1.4 * size * row, line)
    return one_page(draw, pagesize=(842, 595))


def register_page():
    pdfmetrics.registerFont(UnicodeCIDFont("HeiseiMin-W3"))
    return drawn_lines_page("HeiseiMin-W3", 12, REGISTER)


def bar_chart_page():
    pdfmetrics.registerFont(TTFont("BarsSans", UNICODE_FONT))
    lines = [f"{city:<6} \u2590{chr(0x2588) * length}\u258c {figure}" for city, length, figure in BARS]
    return drawn_lines_page("BarsSans", 11, ["Parcels per city", *lines, "\u2580" * 40])


# Each case: the page and words of it the Markdown must hold (full-width
# figures are written as ASCII ones).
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
    "box-drawn-register": (register_page, ["大阪市中央区高麗橋四丁目", "所有権移転", "16番3", "Parcel"]),
    "block-element-bars": (bar_chart_page, ["Parcels per city", "Osaka", "Sakai", "78"]),
}


@pytest.mark.parametrize("force_extract", [False, True])
@pytest.mark.parametrize("name", list(PAGES))
def test_a_page_of_leaders_code_formulas_or_drawn_rules_is_read(qv, name, force_extract):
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
