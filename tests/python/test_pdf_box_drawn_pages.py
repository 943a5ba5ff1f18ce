"""Pages whose tables and charts are drawn with characters are read, not
judged as garbage: a land register ruled with box-drawing characters, its
cells holding kanji and full-width figures, and a bar chart whose bars are
block elements. On both pages the rules and bars outnumber the letters."""
import io
import json

import pytest
from reportlab.pdfbase import pdfmetrics
from reportlab.pdfbase.cidfonts import UnicodeCIDFont
from reportlab.pdfbase.ttfonts import TTFont
from reportlab.pdfgen import canvas

UNICODE_FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"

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


def one_page(font, size, lines):
    out = io.BytesIO()
    page = canvas.Canvas(out, pagesize=(842, 595))
    page.setFont(font, size)
    for row, line in enumerate(lines):
        page.drawString(36, 540 - 1.4 * size * row, line)
    page.showPage()
    page.save()
    return out.getvalue()


def register_page():
    pdfmetrics.registerFont(UnicodeCIDFont("HeiseiMin-W3"))
    return one_page("HeiseiMin-W3", 12, REGISTER)


def bar_chart_page():
    pdfmetrics.registerFont(TTFont("BarsSans", UNICODE_FONT))
    lines = [f"{city:<6} \u2590{chr(0x2588) * length}\u258c {figure}" for city, length, figure in BARS]
    return one_page("BarsSans", 11, ["Parcels per city", *lines, "\u2580" * 40])


# Each case: the page and words of it the Markdown must hold (full-width
# figures are written as ASCII ones).
PAGES = {
    "box-drawn-register": (register_page, ["大阪市中央区高麗橋四丁目", "所有権移転", "16番3", "Parcel"]),
    "block-element-bars": (bar_chart_page, ["Parcels per city", "Osaka", "Sakai", "78"]),
}


@pytest.mark.parametrize("name", list(PAGES))
def test_a_page_drawn_with_box_or_block_characters_is_read(qv, name):
    make, words = PAGES[name]
    data = make()
    markdown = qv.markdown_from_bytes(data)
    for word in words:
        assert word in markdown
    diagnostics = json.loads(qv.inspect_pdf_json(data))
    assert diagnostics["classification"] == "TextBased"
    assert diagnostics["pages_needing_ocr"] == []
    assert diagnostics["has_encoding_issues"] is False
