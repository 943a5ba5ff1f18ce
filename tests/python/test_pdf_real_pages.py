"""Text and structure of generated pages that stand for common real ones:
CID fonts with predefined CMaps, rotated pages, hyphenated and dashed line
ends and running lines on sparse pages."""
import pathlib

import pytest

from fixtures.pdf_builder import build_pdf, stream


def cid_font_pdf(cmap, ordering, hex_codes):
    """One page showing `hex_codes` in a non-embedded CID font whose Encoding is
    the predefined CMap `cmap` of the Adobe `ordering` collection."""
    content = "BT /F1 24 Tf 72 700 Td <%s> Tj ET" % hex_codes
    return build_pdf([
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>",
        stream(content),
        "<< /Type /Font /Subtype /Type0 /BaseFont /Song /Encoding /%s /DescendantFonts [6 0 R] >>" % cmap,
        "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /Song /CIDSystemInfo << /Registry (Adobe) /Ordering (%s) "
        "/Supplement 2 >> /FontDescriptor 7 0 R /DW 1000 >>" % ordering,
        "<< /Type /FontDescriptor /FontName /Song /Flags 4 /FontBBox [0 -200 1000 900] /ItalicAngle 0 /Ascent 880 "
        "/Descent -120 /CapHeight 700 /StemV 80 >>",
    ])


# Byte pairs of each collection's CMap that are valid UTF-8 as well: the CMap
# must decide how they read.
@pytest.mark.parametrize("cmap, ordering, codes, text", [
    ("GBK-EUC-H", "GB1", "B9ABCBBECBB5", "\u516c\u53f8\u8bf4"),
    ("GBK-EUC-V", "GB1", "CBBE", "\u53f8"),
    ("90ms-RKSJ-H", "Japan1", "C2B1", "\u30c4\u30a2"),  # half-width kana, written full-width
    ("KSCms-UHC-H", "Korea1", "C6AEC8AD", "\ud2b8\ud654"),
    ("ETen-B5-H", "CNS1", "C4A1", "\u7e82"),
])
def test_predefined_cmap_decides_codes_that_are_also_utf8(qv, cmap, ordering, codes, text):
    markdown = qv.markdown_from_bytes(cid_font_pdf(cmap, ordering, codes))
    assert text in markdown.replace(" ", "").replace("\n", "")


# For each /Rotate, the matrix that draws in the displayed page's frame (the
# inverse of the display rotation of a 612 x 792 MediaBox).
DISPLAY_FRAME = {0: "1 0 0 1 0 0", 90: "0 1 -1 0 612 0", 180: "-1 0 0 -1 612 792", 270: "0 -1 1 0 0 792"}


def rotated_page_pdf(rotate, upright_as_displayed=True):
    """One page with /Rotate `rotate` whose three lines read upright as
    displayed, or upright in the page's own frame."""
    frame = DISPLAY_FRAME[rotate] if upright_as_displayed else DISPLAY_FRAME[0]
    lines = ["BT /F1 12 Tf 72 %d Td (%s) Tj ET" % (500 - 20 * i, text)
             for i, text in enumerate(["Maybe a list? First", "Second line goes here", "Third line ends it"])]
    content = "q %s cm %s Q" % (frame, " ".join(lines))
    return build_pdf([
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 /Rotate %d >>" % rotate,
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
        "/Resources << /Font << /F1 5 0 R >> >> >>",
        stream(content),
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
    ])


@pytest.mark.parametrize("rotate", [0, 90, 180, 270])
@pytest.mark.parametrize("upright_as_displayed", [True, False])
def test_rotated_page_reads_line_by_line_in_order(qv, rotate, upright_as_displayed):
    markdown = qv.markdown_from_bytes(rotated_page_pdf(rotate, upright_as_displayed))
    words = markdown.split("## Page: 1", 1)[1].split()
    assert words == "Maybe a list? First Second line goes here Third line ends it".split()


def canvas_pdf(tmp_path, draw, pagesize=(612, 792), pages=1):
    """A document drawn page by page with reportlab; the font "Vera" (shipped
    with reportlab, embedded with its widths) is registered for `draw`."""
    canvas_module = pytest.importorskip("reportlab.pdfgen.canvas")
    from reportlab.pdfbase import pdfmetrics, ttfonts

    pdfmetrics.registerFont(ttfonts.TTFont("Vera", "Vera.ttf"))
    path = tmp_path / "page.pdf"
    canvas = canvas_module.Canvas(str(path), pagesize=pagesize)
    for number in range(1, pages + 1):
        draw(canvas, number)
        canvas.showPage()
    canvas.save()
    return path.read_bytes()


def draw_pieces(canvas, x, y, pieces, font=("Vera", 11)):
    """Draws (text, gap before) pieces one after another on a line, each gap
    in points after the end of the piece before."""
    canvas.setFont(*font)
    for text, gap in pieces:
        x += gap
        canvas.drawString(x, y, text)
        x += canvas.stringWidth(text, *font)


def paragraph_body(markdown):
    return " ".join(markdown.split("## Page: 1", 1)[1].split())


def test_hyphenated_line_end_joins_and_printed_dashes_stay(qv, tmp_path):
    def draw(canvas, _):
        lines = [
            [("The results were sub-", 0)],
            [("mitted to the board, whose", 0)],
            [("counterparts", 0), ("-", 3), ("as", 3), ("agreed - reviewed the", 3)],
            [("Victoria", 0), ("-", 0), ("PJ", 0), ("draft in well-", 3)],
            [("Known sessions and ended.", 0)],
        ]
        for index, pieces in enumerate(lines):
            draw_pieces(canvas, 72, 700 - 13 * index, pieces)
    body = paragraph_body(qv.markdown_from_bytes(canvas_pdf(tmp_path, draw)))
    assert "were submitted to" in body
    assert "counterparts - as agreed - reviewed" in body
    assert "Victoria-PJ draft" in body
    # An upper-case letter after the hyphen is no word's second half.
    assert "well- Known" in body


def test_page_of_repeated_lines_only_keeps_them(qv, tmp_path):
    """A notice whose every page holds the same two lines (and its page
    number) keeps them on every page; a running header above body text on
    the same kind of pages is still removed."""
    def notice(canvas, number):
        canvas.setFont("Vera", 11)
        canvas.drawString(72, 700, "Official notice to all residents of the district")
        canvas.drawString(72, 686, "The office is closed on public holidays this year")
        canvas.drawString(300, 40, str(number))

    markdown = qv.markdown_from_bytes(canvas_pdf(tmp_path, notice, pages=4))
    assert markdown.count("Official notice to all residents") == 4
    assert markdown.count("closed on public holidays") == 4

    def report(canvas, number):
        canvas.setFont("Vera", 9)
        canvas.drawString(72, 760, "Quarterly report of the district office")
        canvas.setFont("Vera", 11)
        canvas.drawString(72, 700, "Section %d holds the figures of month number %d in full." % (number, number))

    markdown = qv.markdown_from_bytes(canvas_pdf(tmp_path, report, pages=4))
    assert markdown.count("Quarterly report of the district office") == 1
    assert markdown.count("holds the figures") == 4



PROSE_WORDS = ("the report of the board sets out how each office kept its records over the year and which of "
               "them were sent on to the archive before the end of the period").split()


def prose_line(tag, index):
    words = PROSE_WORDS[index % 7:] + PROSE_WORDS
    return "%s%02d %s" % (tag, index, " ".join(words[:7]))


def test_short_column_beside_a_long_one_reads_column_by_column(qv, tmp_path):
    """Two columns of running text, the right one ending early (beside a
    figure, at a chapter end): each column reads whole, never a line of one
    then a line of the other; a form's labels and values stay rows."""
    def columns(canvas, _):
        canvas.setFont("Vera", 10)
        for index in range(40):
            canvas.drawString(72, 740 - 12 * index, prose_line("L", index))
        for index in range(10):
            canvas.drawString(316, 740 - 12 * index, prose_line("R", index))

    body = paragraph_body(qv.markdown_from_bytes(canvas_pdf(tmp_path, columns)))
    tags = [word for word in body.split() if word[:1] in "LR" and word[1:].isdigit()]
    assert tags == ["L%02d" % i for i in range(40)] + ["R%02d" % i for i in range(10)]

    def form(canvas, _):
        canvas.setFont("Vera", 10)
        for index in range(10):
            canvas.drawString(72, 700 - 14 * index, "Field %d:" % index)
            canvas.drawString(316, 700 - 14 * index, "Value number %d of the form" % index)
        for index in range(12):
            canvas.drawString(72, 500 - 12 * index, prose_line("P", index) + " " + prose_line("Q", index))

    body = paragraph_body(qv.markdown_from_bytes(canvas_pdf(tmp_path, form)))
    assert "Field 0: Value number 0 of the form" in body


def test_monospace_body_font_marks_no_code(qv, tmp_path):
    """A page typed in Courier is prose, not code; a Courier snippet on a
    Helvetica page is still fenced. reportlab names its fonts F1, F2, so
    only the BaseFont tells the family."""
    def typed(canvas, _):
        canvas.setFont("Courier", 11)
        for index in range(8):
            canvas.drawString(72, 700 - 14 * index, prose_line("T", index))

    markdown = qv.markdown_from_bytes(canvas_pdf(tmp_path, typed))
    assert "```" not in markdown
    assert "T00 " in markdown

    def snippet(canvas, _):
        canvas.setFont("Helvetica", 11)
        for index in range(8):
            canvas.drawString(72, 700 - 14 * index, prose_line("P", index))
        canvas.setFont("Courier", 10)
        canvas.drawString(90, 560, "for item in records:")
        canvas.drawString(90, 548, "    archive(item)")

    markdown = qv.markdown_from_bytes(canvas_pdf(tmp_path, snippet))
    fenced = markdown.split("```")
    assert len(fenced) == 3 and "archive(item)" in fenced[1] and "P00" not in fenced[1]


def test_section_titles_at_body_size_stand_as_headings(qv, tmp_path):
    """Numbered titles and titles in capitals at the body size, on a line of
    their own below a gap, are headings; a bold run-in label and the line it
    opens stay in their paragraph; a stamp up the margin, the largest text
    of the page, is no heading."""
    def paper(canvas, _):
        canvas.saveState()
        canvas.translate(30, 250)
        canvas.rotate(90)
        canvas.setFont("Vera", 20)
        canvas.drawString(0, 0, "arXiv:2101.00001v1 [cs.CR] 1 Jan 2021")
        canvas.restoreState()
        canvas.setFont("Vera", 14)
        canvas.drawString(150, 750, "A Study of Record Keeping")
        y = 720
        for title in ["II. Background on Differential Privacy", "A. Threat Model", "3.1 Experimental Setup",
                      "INTRODUCTION", None]:
            if title:
                canvas.setFont("Vera", 10)
                canvas.drawString(72, y, title)
                y -= 12
            else:
                label = "Definition 1 (Privacy)."
                canvas.setFont("VeraBd", 10)
                canvas.drawString(72, y, label)
                draw_pieces(canvas, 72 + canvas.stringWidth(label, "VeraBd", 10), y,
                            [("A randomized function of the office", 3)], font=("Vera", 10))
                y -= 12
            canvas.setFont("Vera", 10)
            for index in range(4):
                line = prose_line("", index)
                canvas.drawString(72, y, line[3].upper() + line[4:] if index == 0 else line[3:])
                y -= 12
            y -= 8

    from reportlab.pdfbase import pdfmetrics, ttfonts
    pdfmetrics.registerFont(ttfonts.TTFont("VeraBd", "VeraBd.ttf"))
    markdown = qv.markdown_from_bytes(canvas_pdf(tmp_path, paper))
    headings = [line.lstrip("#").strip() for line in markdown.splitlines() if line.startswith("#")]
    assert headings == ["Page: 1", "A Study of Record Keeping", "II. Background on Differential Privacy",
                        "A. Threat Model", "3.1 Experimental Setup", "INTRODUCTION"]
    assert "**Definition 1 (Privacy).** A randomized function" in markdown


@pytest.mark.parametrize("pagesize, folio_y, year_y", [
    ((297.6, 419.5), 400, None),   # A6: a folio 20 points below the top edge
    ((612, 1008), 40, 850),        # a tall page: a year 158 points below the top edge is text
    ((612, 792), 760, 650),
])
def test_page_numbers_are_found_near_the_edges_of_the_page_box(qv, tmp_path, pagesize, folio_y, year_y):
    """A lone number near the top or bottom edge of the page, however large
    the page, is its folio; a year heading a column further in is text."""
    def draw(canvas, _):
        canvas.setFont("Vera", 9)
        canvas.drawString(30, folio_y, "7")
        if year_y:
            draw_pieces(canvas, 30, year_y, [("Figures of", 0), ("2024", 20), ("and after", 20)], font=("Vera", 9))
        for index in range(3):
            canvas.drawString(30, pagesize[1] / 2 - 12 * index, "Line %s of the body text" % "ABC"[index])

    words = paragraph_body(qv.markdown_from_bytes(canvas_pdf(tmp_path, draw, pagesize=pagesize))).split()
    assert "7" not in words
    assert ("2024" in words) == (year_y is not None)
    assert " ".join(words).count("of the body text") == 3


@pytest.mark.parametrize("label_y, note_y, note_size, gap", [
    (63, 60, 8, 0.0),
    (78.18, 74.16, 9, 0.0),   # a report's label: 6 pt raised 4 pt over its 9 pt note
    (78.18, 74.16, 9, 1.28),  # the same, its note set 2.28 pt apart
])
def test_footnote_marks_near_the_foot_stay_and_folios_go(qv, tmp_path, label_y, note_y, note_size, gap):
    """A number near the bottom edge that opens a footnote (its note follows
    at its height, or just below when the label is raised over it) is text;
    the folio, alone or far from the footer beside it, is not."""
    def draw(canvas, _):
        for index in range(3):
            canvas.setFont("Vera", 10)
            canvas.drawString(72, 600 - 14 * index, "Line %s of the body text" % "ABC"[index])
        canvas.setFont("Vera", 6)
        canvas.drawString(72, label_y, "17")
        draw_pieces(canvas, 72 + canvas.stringWidth("17", "Vera", 6) + gap, note_y,
                    [("Estimates for the later years are provisional.", 1)], font=("Vera", note_size))
        draw_pieces(canvas, 72, 30, [("Annual report of the board", 0)], font=("Vera", 8))
        canvas.setFont("Vera", 8)
        canvas.drawString(530, 30, "42")

    words = paragraph_body(qv.markdown_from_bytes(canvas_pdf(tmp_path, draw))).split()
    assert "17" in " ".join(words)
    assert "provisional." in words
    assert "42" not in words


def test_running_title_on_pages_of_two_sizes_is_removed(qv, tmp_path):
    """A report title at the top of every page is a running line though the
    pages differ in height: two Letter pages, then legal ones."""
    sizes = [(612, 792)] * 2 + [(612, 1008)] * 4

    def draw(canvas, number):
        width, height = sizes[number - 1]
        canvas.setPageSize((width, height))
        canvas.setFont("Vera", 9)
        canvas.drawString(340, height - 44, "Plan of the district transport office")
        canvas.setFont("Vera", 11)
        for index in range(12):
            canvas.drawString(72, height - 120 - 14 * index, prose_line("p%d" % number, index))

    markdown = qv.markdown_from_bytes(canvas_pdf(tmp_path, draw, pages=len(sizes)))
    assert markdown.count("Plan of the district transport office") == 1
    assert all(markdown.count(prose_line("p%d" % number, 11)) == 1 for number in range(1, 7))


def test_margin_line_numbers_are_dropped(qv, tmp_path):
    """A ruler of line numbers down the margin of every page (1 to 33, a
    mark letter beside the last ones) goes; the body lines stay whole, and a
    numbered list in the body stays."""
    def draw(canvas, number):
        canvas.setFont("Vera", 10)
        for index in range(33):
            canvas.drawString(20, 700 - 15 * index, str(index + 1) + ("S" if index == 31 else ""))
        for index in range(30):
            canvas.drawString(90, 700.5 - 15 * index, prose_line("p%d" % number, index))
        for index in range(3):
            canvas.drawString(90, 230 - 15 * index, "%d. Item of the list" % (index + 1))

    markdown = qv.markdown_from_bytes(canvas_pdf(tmp_path, draw, pages=2))
    words = " ".join(line for line in markdown.splitlines() if not line.startswith("## Page:")).split()
    assert not any(word in ("1", "2", "10", "32S", "33") for word in words)
    assert all(prose_line("p%d" % page, index) in markdown for page in (1, 2) for index in range(30))
    assert markdown.count("Item of the list") == 6


def test_short_sentences_beside_small_table_lines_are_no_headings(qv, tmp_path):
    """On a page of short table lines in a small size, which sets the body
    size, prose sentences a little larger end or continue a sentence: they
    stay paragraph text. A short title at that size still heads."""
    def draw(canvas, _):
        canvas.setFont("Vera", 10)
        canvas.drawString(72, 720, "Staff of the Offices")
        y = 696
        canvas.setFont("Vera", 8)
        for index in range(30):
            draw_pieces(canvas, 72, y, [("Office %d" % index, 0), ("%d staff" % (index * 3), 150)], font=("Vera", 8))
            y -= 11
        canvas.setFont("Vera", 10)
        canvas.drawString(72, y - 14, "All offices answered in time.")
        canvas.drawString(72, y - 27, "and the board thanked them.")

    markdown = qv.markdown_from_bytes(canvas_pdf(tmp_path, draw))
    headings = [line.lstrip("#").strip() for line in markdown.splitlines() if line.startswith("#")]
    assert headings == ["Page: 1", "Staff of the Offices"]
    assert "All offices answered in time." in markdown and "and the board thanked them." in markdown


def test_paragraph_well_below_a_list_is_no_list_item(qv, tmp_path):
    """A paragraph 60 points below a list, at the list's indent, opens a
    paragraph; a wrapped line of the last item still joins it."""
    def draw(canvas, _):
        canvas.setFont("Vera", 10)
        for index in range(8):
            canvas.drawString(72, 720 - 12 * index, prose_line("a", index))
        y = 610
        for index in range(3):
            canvas.drawString(72, y, "- Item %d of the list of offices" % (index + 1))
            y -= 12
        canvas.drawString(82, y, "that wraps onto a second line")
        y -= 60
        for index in range(3):
            canvas.drawString(72, y - 12 * index, prose_line("b", index))

    markdown = qv.markdown_from_bytes(canvas_pdf(tmp_path, draw))
    item = next(line for line in markdown.splitlines() if "Item 3" in line)
    assert "that wraps onto a second line" in item and "b00" not in item


def long_prose_line(tag, index):
    return prose_line(tag, index) + " " + prose_line(tag.lower(), index)


def bold_title_after_bullets(canvas):
    """A bullet list whose last item runs to the right edge, then a bold
    title at the bullets' x."""
    y = 610
    for index in range(3):
        canvas.drawString(72, y, "\u2022 Item %d: %s" % (index + 1, long_prose_line("I", index)))
        y -= 12
    canvas.setFont("VeraBd", 10)
    canvas.drawString(72, y, "Opening Hours")
    canvas.setFont("Vera", 10)
    return y - 12


def paragraph_after_lettered_items(canvas):
    """Lettered items, the first wrapped under its text, then a paragraph at
    the items' x."""
    y = 610
    canvas.drawString(72, y, "A. The first office keeps the records of the board and sends")
    canvas.drawString(86, y - 12, "them on to the archive every year.")
    canvas.drawString(72, y - 24, "B. The second office answers letters.")
    return y - 36


def title_after_lettered_item(canvas):
    """A lettered item, then a title set larger at the item's x."""
    canvas.drawString(72, 610, "A. The first office keeps the records of the board and sends them on.")
    canvas.setFont("Vera", 13)
    canvas.drawString(72, 596, "Opening Hours")
    canvas.setFont("Vera", 10)
    return 582


@pytest.mark.parametrize("draw_list, item_end, own_line, joined", [
    (bold_title_after_bullets, "Item 3: I02", "Opening Hours", "Item 3: I02"),
    (paragraph_after_lettered_items, "B. The second office answers letters.", "P00 ",
     "A. The first office keeps the records of the board and sends them on to the archive every year."),
    (title_after_lettered_item, "and sends them on.", "Opening Hours", "A. The first office"),
])
def test_list_item_ends_before_a_title_or_paragraph_at_its_margin(qv, tmp_path, draw_list, item_end, own_line,
                                                                  joined):
    """A list item holds only its own wrapped lines: a bold or larger title
    and a paragraph at the item's marker, right after it, stand on lines of
    their own; a line hanging under the item's text still joins it."""
    def draw(canvas, _):
        from reportlab.pdfbase import pdfmetrics, ttfonts
        pdfmetrics.registerFont(ttfonts.TTFont("VeraBd", "VeraBd.ttf"))
        canvas.setFont("Vera", 10)
        for index in range(8):
            canvas.drawString(72, 720 - 12 * index, long_prose_line("A", index))
        y = draw_list(canvas)
        for index in range(3):
            canvas.drawString(72, y - 12 * index, long_prose_line("P", index))

    lines = qv.markdown_from_bytes(canvas_pdf(tmp_path, draw)).splitlines()
    item = next(line for line in lines if item_end.split(":")[0] in line)
    assert item.startswith(("- ", "A. ", "B. ")) and "P00" not in item and "Opening" not in item
    assert any(line.lstrip("#* ").startswith(own_line) for line in lines)
    assert any(line.startswith(("- ", "A. ")) and joined in line for line in lines)


def hyphenated_cell_table(canvas, _):
    """A ruled table whose first column breaks words over the cell's lines."""
    rows = [["Poste", "Montant"], [["Co\u00fbt de la main-", "d'\u0153uvre directe"], "1 200"],
            [["Frais de sous-", "Traitance externe"], "3 400"], [["Achats de mati\u00e8res"], "5 400"]]
    canvas.setFont("Vera", 10)
    xs = [72, 252, 372]
    for r, row in enumerate(rows):
        top = 700 - 30 * r
        for k, cell in enumerate(row):
            canvas.rect(xs[k], top - 30, xs[k + 1] - xs[k], 30)
            for j, text in enumerate(cell if isinstance(cell, list) else [cell]):
                canvas.drawString(xs[k] + 4, top - 12 - 11 * j, text)


def test_word_hyphenated_over_the_lines_of_a_cell_stays_one_word(qv, tmp_path):
    """The hyphen that ends a cell's line before a letter stays, with no
    space on either side of it."""
    markdown = qv.markdown_from_bytes(canvas_pdf(tmp_path, hyphenated_cell_table))
    assert "|Co\u00fbt de la main-d'\u0153uvre directe|1 200|" in markdown
    assert "|Frais de sous-Traitance externe|3 400|" in markdown


def feature_matrix_slide(rotate, bullet_rise):
    """A landscape slide turned by /Rotate `rotate`: a table without rules
    whose cells hold True/False or a smaller bullet set `bullet_rise` points
    above the row's baseline."""
    def draw(canvas, _):
        columns = [60, 200, 290, 380, 470, 560, 650]
        canvas.setFont("Helvetica-Bold", 28)
        canvas.drawString(60, 540, "What each plan holds")
        canvas.setFont("Helvetica-Bold", 20)
        for x, title in zip(columns, ["Feature", "Default", "Trial", "Basic", "Pro", "Team", "Max"]):
            canvas.drawString(x, 450, title)
        rows = [["Export", "True", "False", 1, 1, 1, 1], ["Sharing", "False", "True", 0, 1, 1, 1]]
        for index, row in enumerate(rows):
            y = 400 - 50 * index
            for x, cell in zip(columns, row):
                if isinstance(cell, str):
                    canvas.setFont("Helvetica", 20)
                    canvas.drawString(x, y, cell)
                elif cell:
                    canvas.setFont("ZapfDingbats", 14)
                    canvas.drawString(x + 10, y + bullet_rise, "\u25cf")
        canvas.setFont("Helvetica", 16)
        canvas.drawString(60, 150, "Plans can be changed at any time.")
        canvas.setPageRotation(rotate)
    return draw


# A bullet on the row's baseline band, and one raised onto a line of its own.
@pytest.mark.parametrize("rotate", [90, 270])
@pytest.mark.parametrize("bullet_rise", [2, 6])
def test_cells_of_a_rotated_slide_stay_apart_and_bullets_open_no_items(qv, tmp_path, rotate, bullet_rise):
    markdown = qv.markdown_from_bytes(canvas_pdf(tmp_path, feature_matrix_slide(rotate, bullet_rise),
                                                 pagesize=(792, 612)))
    body = markdown.split("## Page: 1", 1)[1]
    words = body.replace("|", " ").replace("*", " ").split()
    assert words.count("\u25cf") == 7
    assert [w for w in words if w in ("True", "False")] == ["True", "False", "False", "True"]
    assert "- \u25cf" not in body


def bold_abstract(canvas, _):
    lines = ["We study how the counts of a large database can be released",
             "under privacy, and we show that the noise we add is dif-",
             "ferentially private for every query the analyst asks. Our",
             "bound is tight and holds for all sets of queries at once."]
    for index, text in enumerate(lines):
        # Each line but the last set to the full measure, as justified text is.
        width = canvas.stringWidth(text, "Helvetica-Bold", 11)
        text_object = canvas.beginText(72, 700 - 13 * index)
        text_object.setFont("Helvetica-Bold", 11)
        if index < len(lines) - 1:
            text_object.setWordSpace((330 - width) / text.count(" "))
        text_object.textOut(text)
        canvas.drawText(text_object)
    canvas.setFont("Helvetica", 11)
    canvas.drawString(72, 640, "The body of the paper follows here in plain type as usual.")


def test_bold_paragraph_is_one_paragraph_with_its_broken_word_joined(qv, tmp_path):
    markdown = qv.markdown_from_bytes(canvas_pdf(tmp_path, bold_abstract))
    assert ("**We study how the counts of a large database can be released under privacy, and we show that the "
            "noise we add is differentially private for every query the analyst asks. Our bound is tight and holds "
            "for all sets of queries at once.**") in " ".join(markdown.split())


def italic_letters_in_prose(canvas, _):
    """Prose with italic letters set smaller off the baseline: one touching
    the letter before it (an index), one set off by word spaces."""
    pieces = [("The constant \u03ba", "Times-Roman", 10, 0, 0), ("f", "Times-Italic", 7, -2, 0),
              ("such that it holds is used instead", "Times-Roman", 10, 0, 2.5), ("f", "Times-Italic", 7, 3, 2.5),
              ("of the old one.", "Times-Roman", 10, 0, 2.5)]
    x = 72
    for text, font, size, rise, gap in pieces:
        x += gap
        canvas.setFont(font, size)
        canvas.drawString(x, 700 + rise, text)
        x += canvas.stringWidth(text, font, size)


def test_italic_letters_inside_words_carry_no_markers(qv, tmp_path):
    markdown = qv.markdown_from_bytes(canvas_pdf(tmp_path, italic_letters_in_prose), markdown_style="human")
    body = " ".join(markdown.split("## Page: 1", 1)[1].split())
    # Set off by the spaces the page shows, the letter is emphasised; glued
    # to the letter before it, it is written plain.
    assert "instead *f* of" in body
    assert "\u03baf such" in body


def test_lines_of_figures_inside_the_page_stay_and_folios_go(qv, tmp_path):
    """A chart's axis values and a column of size samples are lines of bare
    figures inside the page, each alone between gaps: they are text. The
    folio, alone near the foot of the page, goes."""
    def draw(canvas, _):
        canvas.setFont("Vera", 10)
        for index in range(3):
            canvas.drawString(72, 720 - 14 * index, prose_line("body", index))
        canvas.setFont("Vera", 8)
        for index, value in enumerate(("8000", "6000", "2000")):
            canvas.drawString(72, 600 - 40 * index, value)
        canvas.line(110, 470, 110, 610)
        canvas.drawString(120, 455, "Sales by region")
        for index, size in enumerate((36, 48, 72)):
            canvas.setFont("Vera", size)
            canvas.drawString(72, 400 - sum((36, 48, 72)[:index + 1]) - 10 * index, str(size))
        canvas.setFont("Vera", 9)
        canvas.drawString(300, 40, "17")

    markdown = qv.markdown_from_bytes(canvas_pdf(tmp_path, draw))
    words = paragraph_body(markdown).split()
    assert all(value in words for value in ("8000", "6000", "2000", "36", "48", "72")), markdown
    assert "17" not in words


def test_axis_values_near_the_edge_of_a_small_chart_page_stay(qv, tmp_path):
    """A chart drawn on a page of its own size: the foot of the value axis
    and the whole category axis lie in the band where folios stand, but a
    number in a row or at the foot of a column of figures is no folio."""
    def draw(canvas, _):
        canvas.setFont("Vera", 13)
        for index, value in enumerate("86420"):
            canvas.drawString(7, 250 - 54 * index, value)
        for index, value in enumerate("02468"):
            canvas.drawString(34 + 72 * index, 8, value)
        canvas.rect(30, 30, 340, 260)

    words = paragraph_body(qv.markdown_from_bytes(canvas_pdf(tmp_path, draw, pagesize=(388, 300)))).split()
    assert sorted(word for word in words if word.isdigit()) == sorted("8642002468"), words


SOURCE_FIRST = ("SOURCE: U.S. Department of Education, National Center for Education Statistics, "
                "Common Core of Data (CCD), State Nonfiscal Survey of Public")
SOURCE_LATER = ("Elementary/Secondary Education,\u201d 1996\u201397 through 2010\u201311; and National "
                "Elementary and Secondary Enrollment Model,",
                "1994\u20132010. (This table was prepared January 2012.)")


def test_a_source_note_repeated_above_the_footer_keeps_all_its_lines(qv, tmp_path):
    """Seven pages of a table with a three-line source note below it: the
    note stands just above the footer on five pages and reads the same on the
    last three, its first line on every page. The note's lines continue one
    another and stay on every page; the running header and footer go."""
    rows = (14, 6, 14, 9, 14, 14, 14)
    at_foot = (1, 3, 5, 6, 7)

    def draw(canvas, number):
        canvas.setFont("Vera", 8)
        canvas.drawString(72, 750, "Projections of Education Statistics to 2021")
        canvas.drawString(72, 40, str(50 + number))
        canvas.drawString(100, 40, "Reference Tables")
        canvas.setFont("Vera", 9)
        canvas.drawString(72, 715, "Table %d. Public school enrollment and teachers, by state" % number)
        y = 690
        for row in range(rows[number - 1]):
            year = 2004 + row
            cells = ("%d\u2013%02d" % (year, (year + 1) % 100), "%d,%03d" % (46 + row, 825 - row * 7),
                     "%d.%d" % (556 + row, row), "%d,%03d" % (11 + row % 3, 890 - row))
            draw_pieces(canvas, 72, y, [(cells[0], 0)], font=("Vera", 8))
            for column, cell in enumerate(cells[1:]):
                draw_pieces(canvas, 200 + 90 * column, y, [(cell, 0)], font=("Vera", 8))
            y -= 12
        note = (SOURCE_FIRST,) + (SOURCE_LATER if number >= 5 else (
            "Elementary/Secondary Education,\u201d 2004\u201305 through 20%02d\u2013%02d; and State Public High"
            % (number, number + 1), "School Graduates Model, 1980\u201381 through 2008\u201309. (Prepared %d.)" % number))
        y = 95 if number in at_foot else y - 30
        canvas.setFont("Vera", 7)
        for line in note:
            canvas.drawString(72, y, line)
            y -= 8.5

    markdown = qv.markdown_from_bytes(canvas_pdf(tmp_path, draw, pages=7))
    pages = markdown.split("## Page: ")[1:]
    assert len(pages) == 7
    for number, page in enumerate(pages, 1):
        text = " ".join(page.split())
        assert "Survey of Public" in text, number
        lines = SOURCE_LATER if number >= 5 else ("Elementary/Secondary Education", "School Graduates Model")
        assert all(line in text for line in lines), (number, page)
    assert markdown.count("Projections of Education Statistics") == 1
    assert markdown.count("Reference Tables") == 1


def test_front_matter_with_a_slug_line_and_margin_rulers_stays_text(qv, tmp_path):
    """Proof pages of a book's front matter: a slug line above the trimmed
    page, a ruler of line numbers (white, "S32", "R33" or "32S", "33R" at the
    foot, a two-letter mark on one) in the outer margin beyond the trim, and
    a few centred lines, the last on the ruler's last line. The ruler goes;
    each page's lines stay text on their own page, never a table."""
    pages = [
        ["FREE CULTURE"],
        ["ALSO BY THE AUTHOR", "The Future of Ideas: The Fate of the Commons", "in a Connected World",
         "Code: And Other Laws of Cyberspace"],
        ["THE PENGUIN PRESS", "NEW YORK", "2004"],
        ["To Eric Eldred, whose work first drew me", "to this cause, and for whom", "it continues still."],
    ]

    def draw(canvas, number):
        canvas.setCropBox((41.76, 41.76, 438.24, 636.24))
        canvas.setFont("Courier", 8)
        canvas.drawString(45, 669, "14773_00_i-xviii_r9jm.qxd 2/10/04 3:46 PM Page %s" % "i ii iii iv".split()[number - 1])
        canvas.drawString(200, 14, "4TH PASS PAGES")
        odd = number % 2 == 1
        canvas.setFillGray(1)
        canvas.setFont("Vera", 10.5)
        for index in range(33):
            label = str(index + 1)
            if index >= 31:
                mark = "SR"[index - 31]
                label = mark + label if odd else label + mark
            if index == 16 and number == 4:
                label = "Co" + label
            if odd:
                canvas.drawRightString(467, 577.5 - 14.5 * index, label)
            else:
                canvas.drawString(16, 577.5 - 14.5 * index, label)
        canvas.setFillGray(0)
        lines = pages[number - 1]
        top = 113.48 + 14.5 * (len(lines) - 1) if number == 1 else 400
        for index, line in enumerate(lines):
            draw_pieces(canvas, 240 - canvas.stringWidth(line, "Vera", 10.5) / 2, top - 14.5 * index, [(line, 0)],
                        font=("Vera", 10.5))

    markdown = qv.markdown_from_bytes(canvas_pdf(tmp_path, draw, pagesize=(480, 678), pages=4))
    written = markdown.split("## Page: ")[1:]
    assert len(written) == 4, markdown
    for lines, page in zip(pages, written):
        assert not any(line.startswith("|") for line in page.splitlines()), page
        text = " ".join(page.split())
        assert all(line in text for line in lines), page
        words = text.split()
        assert not any(word in ("17", "Co17", "S32", "R33", "32S", "33R", "31") for word in words), page


def test_printers_marks_outside_the_crop_box_are_dropped_and_prose_is_no_code(qv, tmp_path):
    """A book's proof pages as printed: 480 x 678 points cropped to 41.76 -
    438.24 across and up, a slug line in a monospace face above the crop
    box, a note in the bleed below it, a row of registration bars (dingbats
    set 39.6 pt, reaching into the box from below), and a chapter whose
    first line is set in a monospace face. The slug and the note are no
    text of the page, the bars no heading, and the prose line no code."""
    slug = "14773_02_175-306_r7jm.qxd 2/10/04 4:03 PM Page 175"
    opening = "When two planes crashed into the World Trade Center, another into"

    def draw(canvas, number):
        canvas.setCropBox((41.76, 41.76, 438.24, 636.24))
        canvas.setFont("Courier", 8)
        canvas.drawString(45, 669, slug.replace("175", str(174 + number)))
        canvas.setFont("Helvetica-Bold", 18)
        canvas.drawString(56, 11.4, "4TH PASS PAGES")
        canvas.setFont("ZapfDingbats", 39.6)
        canvas.drawString(42.21, 32.86, "nlm nlmnlm lmnlmnlmn mnlmnlmnlml")
        canvas.setFont("Courier", 10)
        canvas.drawString(72, 560, opening if number == 1 else "the Pentagon, and a fourth into a Pennsylvania field")
        canvas.setFont("Times-Roman", 10.5)
        for index in range(24):
            canvas.drawString(72, 545 - 14 * index, prose_line("w%d" % number, index))

    markdown = qv.markdown_from_bytes(canvas_pdf(tmp_path, draw, pagesize=(480, 678), pages=2))
    assert ".qxd" not in markdown and "PASS PAGES" not in markdown
    bars = [line for line in markdown.splitlines() if "\u25a0\u25a0\u25a0" in line]
    assert bars and not [line for line in bars if line.startswith("#")]
    assert "```" not in markdown
    assert opening in markdown and "w201 " in markdown


MONO_FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"


def test_a_box_of_two_prose_columns_in_a_monospace_face_is_no_code(qv, tmp_path):
    """A news page printed from a browser holds a box set in a monospace
    face: a Spanish column beside a Persian one, their lines on shared
    baselines. However its lines are read, prose is never fenced as code,
    the one-word last line of a column included."""
    if not pathlib.Path(MONO_FONT).exists():
        pytest.skip("no DejaVu Sans Mono")
    spanish = ["La campaña de vacunación llega a las escuelas", "de la capital esta semana y las familias",
               "pueden pedir cita en los centros de salud del", "barrio. Los equipos visitan cada aula con la",
               "lista de alumnos y anotan las dosis que faltan", "en la cartilla de cada niño antes de volver al",
               "centro."]
    persian = ["کارزار واکسیناسیون این هفته به مدرسه های", "پایتخت می رسد و خانواده ها می توانند در مراکز",
               "بهداشت محله نوبت بگیرند. گروه ها با فهرست دانش", "آموزان به هر کلاس می روند و دوزهای جا مانده را",
               "در کارت هر کودک ثبت می کنند پیش از آنکه به", "مرکز برگردند."]

    def draw(canvas, _):
        from reportlab.pdfbase import pdfmetrics, ttfonts

        pdfmetrics.registerFont(ttfonts.TTFont("SansMono", MONO_FONT))
        canvas.setFont("Vera", 18)
        canvas.drawString(40, 780, "Two languages, one campaign")
        canvas.setFont("Vera", 10)
        for row in range(4):
            canvas.drawString(40, 750 - 14 * row, prose_line("n", row))
        canvas.rect(34, 590, 527, 104)
        canvas.setFont("SansMono", 9)
        for row in range(len(spanish)):
            canvas.drawString(40, 680 - 12 * row, spanish[row])
            if row < len(persian):
                canvas.drawRightString(555, 680 - 12 * row, persian[row])
        canvas.setFont("Vera", 10)
        for row in range(24):
            canvas.drawString(40, 500 - 14 * row, prose_line("f", row) + " " + prose_line("g", row))

    markdown = qv.markdown_from_bytes(canvas_pdf(tmp_path, draw, pagesize=(595.28, 841.89)))
    assert "```" not in markdown
    assert "centro." in markdown


# Paragraphs of a newsletter's two columns: (marker, bold lead, text).
NEWSLETTER_LEFT = [
    ("1.", "Eligible population identification:", "Registries of police and the forces were reviewed to"
     " identify the staff with unknown immunity status or missed vaccinations. Staff born between 1994 and"
     " 2003 were eligible if unvaccinated, partially vaccinated, or without vaccination records."),
    ("2.", "Stakeholder engagement:", "Leadership across the police and the forces was engaged early to"
     " ensure the participation, facilitate logistics, and stress the importance of the campaign."),
    ("3.", "Resource mobilization:", "Vaccines, cold chain equipment, vaccination cards, and educational"
     " material were placed in advance. Trained public health staff and medical officers were assigned to"
     " the units according to the schedule for an efficient delivery of the vaccines."),
    ("", "Implementation of the campaign:", "The campaign was carried out in phases to maximise coverage"
     " while it kept the disruption of duties small. Regional teams ran the campaign at the district level"
     " to ensure a smooth start and that the protocols were kept. Key components included:"),
    ("\u2022", "Health education:", "Before the sessions, talks stressed the importance of protecting"
     " this workforce. The sessions addressed the hesitancy and the benefits of immunity."),
    ("\u2022", "Vaccination sessions:", "On-site vaccination ensured easy access. Mobile units reached the"
     " active locations, and each session included a screening and an observation for adverse events."),
]
NEWSLETTER_RIGHT = [
    ("", "References:", ""),
    ("1.", "", "Measles vaccine recommendations for adults and for the staff of the forces, with the"
     " schedule of the doses. (2024) www.example.org/measles/vaccine-considerations/index.html"),
    ("2.", "", "Immunization handbook of the health service: the guidance on the clinical use of the"
     " vaccines. www.example.org/for-health-professionals/clinical-guidance/handbook"),
    ("3.", "", "Measles vaccines: the position paper of the year on the use of the vaccines in the"
     " campaigns. www.example.org/publications/item/position-paper-205-227"),
]


def framed_newsletter_page(canvas, _):
    """A newsletter page as a publisher lays it out: a coloured band across
    the top holding the issue and its dates, a stroked frame round the page,
    a boxed footer, and in the frame two columns of running prose: numbered
    and bulleted paragraphs opening with a bold lead on the left, numbered
    references with underlined links, set closer, on the right. Every marker and
    lead is a run of its own, as a publishing program writes them."""
    from reportlab.pdfbase.pdfmetrics import stringWidth

    def clipped_frame(box, width):
        canvas.saveState()
        path = canvas.beginPath()
        path.rect(*box)
        canvas.clipPath(path, stroke=0, fill=0, fillMode=1)
        canvas.setLineWidth(width)
        canvas.setStrokeColorRGB(0.753, 0.447, 0)
        canvas.rect(*box, stroke=1, fill=0)
        canvas.restoreState()

    clipped_frame((32.84, -1.57, 522.45, 780.2), 3)
    canvas.setFillColorRGB(0.753, 0.447, 0)
    canvas.rect(32.77, 782.52, 523.28, 23.44, stroke=0, fill=1)
    canvas.setFillColorRGB(1, 1, 1)
    canvas.rect(32.09, 5.99, 523.2, 21.65, stroke=0, fill=1)
    clipped_frame((32.09, 5.99, 523.2, 21.65), 5)
    canvas.setFont("Helvetica-Bold", 11)
    canvas.drawString(37.2, 790, "WER Sri Lanka - Vol. 52 No. 36")
    canvas.drawRightString(548, 790, "30th Aug - 05th Sep 2025")
    canvas.setFillColorRGB(0, 0, 0)
    canvas.setFont("Vera", 9)
    canvas.drawString(40, 13, "Page 2.")
    canvas.drawRightString(545, 13, "To be continued....")

    def column(paragraphs, x, width, top, leading):
        y = top
        for marker, lead, text in paragraphs:
            if marker:
                canvas.setFont("Vera", 9.96)
                canvas.drawString(x, y, marker)
            start = x + 18 if marker else x
            if lead:
                canvas.setFont("Helvetica-Bold", 9.96)
                canvas.drawString(start, y, lead)
                start += stringWidth(lead + " ", "Helvetica-Bold", 9.96)
            line_x = start
            line = ""
            canvas.setFont("Vera", 9.96)
            for word in text.split():
                if line and line_x + stringWidth(line + " " + word, "Vera", 9.96) > x + width:
                    canvas.drawString(line_x, y, line)
                    y -= leading
                    line_x = x
                    line = word
                else:
                    line = (line + " " + word).strip()
            canvas.drawString(line_x, y, line)
            if "www." in line:
                canvas.rect(line_x, y - 1.5, stringWidth(line, "Vera", 9.96), 0.48, stroke=0, fill=1)
            y -= 2 * leading

    column(NEWSLETTER_LEFT, 37.2, 250, 763.68, 13.2)
    column(NEWSLETTER_RIGHT, 329.4, 220, 766.2, 10.56)


def test_framed_page_of_two_prose_columns_is_no_table(qv, tmp_path):
    """The frame, the top band and the footer box of a newsletter page cut it
    into a band, one tall row and a foot: the tall row's cells are two
    columns of running prose, which read column by column, not as a table."""
    markdown = qv.markdown_from_bytes(canvas_pdf(tmp_path, framed_newsletter_page, pagesize=(595.32, 841.92)))
    assert "|" not in markdown
    text = " ".join(markdown.split())
    for _, _, paragraph in NEWSLETTER_LEFT + NEWSLETTER_RIGHT[1:]:
        assert paragraph.split()[-1] in text
    assert text.index("the participation") < text.index("References:") < text.index("position paper")
