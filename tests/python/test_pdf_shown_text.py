"""What a page's content shows reaches the Markdown: text whose operators
carry a malformed operand, text painted many times over, raised reference
numbers and right-to-left words."""
import re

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


def _page_with_reference_marks(rise):
    """Body text and a table whose footnote references are set in 8 pt (6.5
    pt in the table) raised `rise` points over 12 pt (10 pt) text, after
    letters, signs and figures, with the notes at the foot."""
    from reportlab.pdfbase.pdfmetrics import stringWidth

    def pieces(x, y, parts, size, mark_size):
        shows = []
        for text, is_mark in parts:
            font_size = mark_size if is_mark else size
            shows.append("BT /F1 %g Tf %.2f %.2f Td (%s) Tj ET" % (font_size, x, y + (rise if is_mark else 0), text))
            x += stringWidth(text, "Times-Roman", font_size)
        return shows

    body = [
        [("According to the Digest of Education Statistics (The Digest),", 0), ("7", 1), (" there were 6,563", 0)],
        [("postsecondary institutions in 2006-07.", 0), ("8", 1), (" Of these, 4,314 were degree-", 0)],
        [("granting", 0), ("9", 1), (" and 2,222 were non-degree-granting.", 0), ("10", 1)],
        [("Enrollment measured 17.8 million in the fall of 1900", 0), ("11, 12", 1), (" in total.", 0)],
    ]
    table = [
        [[("Region", 0)], [("2019", 0)], [("2020", 0)], [("2021", 0)]],
        [[("North America", 0), ("1", 1)], [("1,234", 0)], [("1,310", 0), ("2", 1)], [("1,402", 0)]],
        [[("Europe", 0)], [("987", 0)], [("1,015", 0)], [("1,120", 0), ("3", 1)]],
        [[("Asia Pacific", 0), ("4", 1)], [("2,450", 0)], [("2,611", 0)], [("2,890", 0)]],
        [[("Latin America", 0)], [("311", 0)], [("298", 0), ("5", 1)], [("342", 0)]],
        [[("Total", 0)], [("4,982", 0)], [("5,234", 0)], [("5,754", 0)]],
    ]
    shows = []
    y = 660
    for line in body:
        shows += pieces(72, y, line, 12, 8)
        y -= 14
    y -= 20
    for row in table:
        for x, cell in zip((72, 220, 300, 380), row):
            shows += pieces(x, y, cell, 10, 6.5)
        y -= 16
    y -= 10
    for note in ("7 The Digest, p. 19.", "8 Title IV institutions.", "9 Degree-granting institutions.",
                 "10 Other institutions.", "11 Table 186.", "12 Rounded.", "1 Canada and the United States.",
                 "2 Restated after the audit.", "3 Includes the United Kingdom.", "4 Includes Oceania.",
                 "5 Excludes Brazil."):
        shows.append("BT /F1 8 Tf 72 %d Td (%s) Tj ET" % (y, note))
        y -= 11
    font = "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding /WinAnsiEncoding >>"
    return one_page_pdf("\n".join(shows), fonts="/F1 %s" % font)


@pytest.mark.parametrize("rise", [4.6, 5.8])
def test_raised_reference_numbers_stay_after_the_words_they_mark(qv, rise):
    """Raised within or beyond the height that keeps a glyph on its line, a
    footnote reference follows the word it marks, in body text and in table
    cells, and never runs into a figure before it."""
    pytest.importorskip("reportlab")
    markdown = qv.markdown_from_bytes(_page_with_reference_marks(rise))
    for expected in ("(The Digest),7 there were", "in 2006-07.8 Of these", "degreegranting9 and",
                     "non-degree-granting.10", "of 1900 11, 12 in total."):
        assert expected in markdown
    for row in ("|North America1|1,234|1,310 2|1,402|", "|Europe|987|1,015|1,120 3|", "|Asia Pacific4|",
                "|Latin America|311|298 5|342|"):
        assert row in markdown


def test_report_footnote_references_follow_the_words_they_mark(qv, corpus):
    """A report whose footnote references are raised 5.5 pt over 12 pt text:
    each stands after the word it marks, none before or inside the next."""
    markdown = qv.markdown_from_bytes((corpus / "pdf" / "table-icdar-us-027.pdf").read_bytes())
    for expected in ("(The Digest),7 there were", "2006-07.8 Of these", "degreegranting9 and",
                     "non-degree-granting.10", "institutions).11, 12 Of these", "(see Table 1).13",
                     "all college students.14 By", "degree-granting institutions.15 This", "female.16 Age",
                     "from the campus.”17 Finally", "through 2008.18 Data", "n = 46).19 Of", "also included.20",
                     "victim profile.21", "January 1, 1900 23"):
        assert expected in markdown


@pytest.mark.parametrize("offset", [0, 6, 8], ids=["level columns", "marks nearer the other column",
                                                 "marks between two lines of the other column"])
def test_reference_marks_drawn_after_all_the_text_follow_their_words(qv, offset):
    """Two columns whose text is drawn first and whose raised references
    come last: each mark follows the word it marks, whether the other
    column's lines stand level with the marked lines or at the mark's own
    height, and no mark is read as a figure of its own before the text."""
    pytest.importorskip("reportlab")
    from fixtures.pdf_raised_marks import two_column_page_with_marks_drawn_last

    markdown = qv.markdown_from_bytes(two_column_page_with_marks_drawn_last(offset))
    for expected in ("trained on news1 and tested", "treebank only.2 Domain", "forums,3 which found",
                     "errors doubled4 on questions", "twelve sources5 in all", "attachment scores6 over",
                     "random seeds,7 and the best", "test set.8 Scores", "below 80 9 are not shown",
                     "graph parser10 trained", "thirty epochs.11 The parser"):
        assert expected in markdown
    assert "|" not in markdown


def test_raised_ordinal_endings_stay_with_their_figures(qv):
    """A contents box whose dates are drawn piece by piece, the ordinal
    endings 5.88 pt raised over 9 pt figures, beside page numbers set a
    little off the entries' baselines: every date reads whole, once."""
    pytest.importorskip("reportlab")
    from fixtures.pdf_raised_marks import contents_box_with_raised_ordinals

    markdown = qv.markdown_from_bytes(contents_box_with_raised_ordinals())
    assert "notifiable diseases reported (23rd – 29th Aug 2025)" in markdown
    assert "preventable diseases & AFP (23rd – 29th Aug 2025)" in markdown
    assert markdown.count("rd") == 2 and markdown.count("29th") == 2


def _arabic_in_latin_text_pdf():
    """A left-to-right page showing Arabic words the way producers paint
    them, glyphs left to right (visual order), in a font whose glyph names
    give the letters: inside a sentence and in the cells of a table whose
    rows are mostly Latin."""
    letters = {"j": "uni062C", "r": "uni0631", "m": "uni0645", "y": "uni064A", "h": "uni062D", "b": "uni0628"}
    codes = {name: 0x41 + index for index, name in enumerate(letters)}
    differences = " ".join("%d /%s" % (codes[name], glyph) for name, glyph in letters.items())
    arabic = ("<< /Type /Font /Subtype /Type1 /BaseFont /ArabicText /FirstChar 65 /LastChar 70"
              " /Widths [500 500 500 500 500 500] /Encoding << /Differences [%s] >> >>" % differences)

    def visual(logical):  # the codes of a word given in reading order, painted left to right
        return "".join(chr(codes[name]) for name in reversed(logical))

    jeremy, habibi = visual(["j", "r", "m", "y"]), visual(["h", "b", "y", "b", "y"])
    content = "\n".join([
        "BT /F1 12 Tf 72 700 Td (Jeremy is ) Tj /F2 12 Tf (%s) Tj /F1 12 Tf ( in Arabic, and so is the name) Tj ET" % jeremy,
        "BT /F1 12 Tf 72 680 Td (of the friend in this table of names and their Arabic spellings.) Tj ET",
    ] + ["BT /F1 11 Tf 72 %d Td (%s) Tj ET BT /F2 11 Tf 220 %d Td (%s) Tj ET BT /F1 11 Tf 320 %d Td (%s) Tj ET"
         % (y, name, y, word, y, note) for y, name, word, note in (
             (640, "Name", visual([]), "Note"), (624, "Jeremy", jeremy, "given name"),
             (608, "Habibi", habibi, "a friend"), (592, "Jeremy", jeremy, "repeated"))])
    return one_page_pdf(content, fonts="/F1 %s /F2 %s" % (HELVETICA, arabic))


def test_a_right_to_left_word_in_left_to_right_text_reads_in_order(qv):
    markdown = qv.markdown_from_bytes(_arabic_in_latin_text_pdf())
    jeremy, habibi = "\u062C\u0631\u0645\u064A", "\u062D\u0628\u064A\u0628\u064A"
    assert "Jeremy is %s in Arabic" % jeremy in markdown
    assert "|Jeremy|%s|given name|" % jeremy in markdown and "|Habibi|%s|a friend|" % habibi in markdown


def _lam_alef_pdf():
    """Arabic words holding the lam-alef ligature, painted glyph by glyph
    left to right (visual order) in a font whose ToUnicode map gives the
    ligature's glyph as lam and alef (one code, two characters) or as its
    presentation form: in a right-to-left table and in a Latin sentence."""
    letters = {"w": "0648", "l": "0644", "a": "0627", "y": "064A", "t": "0629", "n": "0646", "j": "062C",
               "z": "0632", "LA": "06440627", "LA2": "FEFB"}
    codes = {name: 0x41 + index for index, name in enumerate(letters)}
    cmap = ("/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /Arabic def "
            "1 begincodespacerange <00> <FF> endcodespacerange %d beginbfchar %s endbfchar endcmap "
            "CMapName currentdict /CMap defineresource pop end end"
            % (len(letters), " ".join("<%02X> <%s>" % (codes[name], text) for name, text in letters.items())))
    font = ("<< /Type /Font /Subtype /Type1 /BaseFont /ArabicText /FirstChar 65 /LastChar %d /Widths [%s]"
            " /ToUnicode 5 0 R >>" % (0x40 + len(letters), " ".join(["500"] * len(letters))))

    def visual(glyphs):  # a word's glyphs given in reading order, painted left to right
        return "".join(chr(codes[name]) for name in reversed(glyphs))

    state = visual(["w", "LA", "y", "t"])                                   # ولاية
    english = visual(["a", "LA2", "n", "j", "l", "y", "z", "y", "t"])       # الانجليزية
    rows = [(state, english), (english, state), (state, state)]
    content = ["BT /F1 12 Tf 72 700 Td (The word for state is ) Tj /F2 12 Tf (%s) Tj /F1 12 Tf"
               " ( and the word for English is ) Tj /F2 12 Tf (%s) Tj ET" % (state, english)]
    for index, (first, second) in enumerate(rows):
        y = 660 - 16 * index
        content.append("BT /F2 11 Tf 400 %d Td (%s) Tj ET BT /F2 11 Tf 250 %d Td (%s) Tj ET" % (y, first, y, second))
    return one_page_pdf("\n".join(content), fonts="/F1 %s /F2 %s" % (HELVETICA, font),
                        extra_objects=[stream(cmap)])


def test_the_lam_alef_ligature_reads_lam_then_alef(qv):
    markdown = qv.markdown_from_bytes(_lam_alef_pdf())
    state, english = "\u0648\u0644\u0627\u064A\u0629", "\u0627\u0644\u0627\u0646\u062C\u0644\u064A\u0632\u064A\u0629"
    assert "The word for state is %s and the word for English is %s" % (state, english) in markdown
    assert markdown.count(state) == 5 and markdown.count(english) == 3


def _pdftotext(data, tmp_path):
    """pdftotext's reading of a file, without the embedding marks it puts
    around right-to-left text; none when it is not installed."""
    import shutil
    import subprocess

    if shutil.which("pdftotext") is None:
        return None
    path = tmp_path / "page.pdf"
    path.write_bytes(data)
    text = subprocess.run(["pdftotext", str(path), "-"], capture_output=True, check=True).stdout.decode()
    return text.replace("\u202b", "").replace("\u202c", "")


def test_right_to_left_words_in_cells_and_headings_read_in_order(qv, tmp_path):
    """A browser's news page whose table cells and title hold a right-to-left
    word beside Latin ones ("Arabic عربي"), each glyph shown on its own: the
    word reads in reading order, as pdftotext reads it, not in the order of
    its glyphs on the page ("Arabic يبرع"); a cell of two Persian words set
    apart reads from the right one."""
    pytest.importorskip("fontTools")
    from fixtures.pdf_browser_rtl import LANGUAGES, PHRASE_ROW, TABLE_TITLE, ruled_table_page

    data = ruled_table_page()
    markdown = qv.markdown_from_bytes(data)
    assert "# %s %s %s" % TABLE_TITLE in markdown
    for name, native, figure in LANGUAGES:
        assert "|%s %s|%s|" % (name, native, figure) in markdown
        assert native[::-1] not in markdown
    assert "|%s|%s|" % PHRASE_ROW in markdown
    reference = _pdftotext(data, tmp_path)
    if reference is not None:
        for name, native, _ in LANGUAGES:
            assert "%s %s" % (name, native) in reference
        assert PHRASE_ROW[0] in reference


def test_right_to_left_lines_beside_a_latin_column_read_in_order(qv, tmp_path):
    """A box holding a Persian column beside a Spanish one on shared
    baselines, each Persian word shown as a string of its own: every
    Persian line reads in reading order, its words and their letters, as
    pdftotext reads it."""
    pytest.importorskip("fontTools")
    from fixtures.pdf_browser_rtl import PERSIAN, SPANISH, two_column_box_page

    data = two_column_box_page()
    markdown = qv.markdown_from_bytes(data)
    for line in PERSIAN + SPANISH:
        assert line in markdown
    reference = _pdftotext(data, tmp_path)
    if reference is not None:
        for line in PERSIAN:
            assert line in reference


def test_a_tagged_cell_of_right_to_left_words_reads_from_the_right(qv, tmp_path):
    """A tagged table whose cell holds two Persian words set apart: the cell
    reads from its right word, as pdftotext reads it."""
    pytest.importorskip("fontTools")
    from fixtures.pdf_browser_rtl import PHRASE_ROW, tagged_table_page

    data = tagged_table_page()
    assert "|%s|%s|" % PHRASE_ROW in qv.markdown_from_bytes(data)
    reference = _pdftotext(data, tmp_path)
    if reference is not None:
        assert PHRASE_ROW[0] in reference


# Words of a line set in a CID font without ToUnicode and without its
# program, each letter's CID its code point; a blank glyph parts them.
CZECH_WORDS = ["Příliš", "žluťoučký", "kůň", "úpěl", "ďábelské", "ódy"]
BLANK, SPACE_GLYPH = 0, 3


def _cid_hex(text):
    return "".join("%04X" % ord(char) for char in text)


def _blank_glyph_pdf(show, blank_width=750):
    """One line of CZECH_WORDS in a Type0 font (Identity-H) whose CIDFontType2
    has neither ToUnicode nor FontFile2: its letters read as the characters
    of their CIDs, CID 0 (a blank glyph `blank_width` wide) and CID 3 (a
    space glyph) read as nothing. `show` writes the content that shows the
    words, given the hex string of a word and of a code."""
    letters = sorted({ord(char) for char in "".join(CZECH_WORDS)})
    widths = "%d [%d] %d [278] %s" % (BLANK, blank_width, SPACE_GLYPH, " ".join("%d [500]" % c for c in letters))
    content = "BT /F1 12 Tf 72 700 Td %s ET" % show(_cid_hex, lambda code: "%04X" % code)
    return one_page_pdf(content, "/F1 5 0 R", extra_objects=[
        "<< /Type /Font /Subtype /Type0 /BaseFont /ArialMT /Encoding /Identity-H /DescendantFonts [6 0 R] >>",
        "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /ArialMT /CIDSystemInfo << /Registry (Adobe) "
        "/Ordering (Identity) /Supplement 0 >> /FontDescriptor 7 0 R /DW 1000 /W [%s] >>" % widths,
        "<< /Type /FontDescriptor /FontName /ArialMT /Flags 32 /FontBBox [-665 -325 2000 1040] /ItalicAngle 0 "
        "/Ascent 1040 /Descent -325 /CapHeight 716 /StemV 88 >>"])


@pytest.mark.parametrize("show", [
    lambda word, code: "<%s> Tj" % code(BLANK).join(map(word, CZECH_WORDS)),
    lambda word, code: " ".join("<%s%s> Tj" % (word(w), code(BLANK)) for w in CZECH_WORDS),
    lambda word, code: " ".join("<%s%s> Tj" % (code(BLANK), word(w)) for w in CZECH_WORDS),
    lambda word, code: "[%s] TJ" % (" <%s> " % code(BLANK)).join("<%s>" % word(w) for w in CZECH_WORDS),
    lambda word, code: " ".join("<%s> Tj <%s> Tj" % (word(w), code(BLANK)) for w in CZECH_WORDS),
    lambda word, code: "[<%s>] TJ" % code(BLANK).join(map(word, CZECH_WORDS)),
    lambda word, code: "<%s> Tj" % code(SPACE_GLYPH).join(map(word, CZECH_WORDS)),
], ids=["inside a string", "ending each string", "starting each string", "a string of its own in an array",
        "a string of its own",
        "inside an array's string", "a space glyph that reads as nothing"])
def test_a_blank_glyph_between_words_parts_them(qv, tmp_path, show):
    """A glyph that reads as no text still moves the pen: the room it leaves
    parts the words on either side, as pdftotext reads them, wherever the
    glyph stands in the strings."""
    data = _blank_glyph_pdf(show)
    assert " ".join(CZECH_WORDS) in qv.markdown_from_bytes(data)
    reference = _pdftotext(data, tmp_path)
    if reference is not None:
        # pdftotext writes the space glyph as its code, a control character.
        assert " ".join(CZECH_WORDS) in " ".join(re.split(r"[\s\x00-\x1f]+", reference))


def test_a_blank_glyph_that_does_not_move_the_pen_parts_nothing(qv):
    """Without an advance the blank glyph leaves no room: the letters on
    either side stay one word."""
    data = _blank_glyph_pdf(lambda word, code: "<%s> Tj" % code(BLANK).join(map(word, CZECH_WORDS)), blank_width=0)
    assert "".join(CZECH_WORDS) in qv.markdown_from_bytes(data)


@pytest.mark.parametrize("with_table", [False, True])
def test_a_box_of_two_short_stories_reads_column_by_column(qv, tmp_path, with_table):
    """A box of a Spanish story beside a Persian one, six lines beside seven
    at their own leadings, too few items for a column search, alone on its
    page or above a ruled table: each story reads whole, the Spanish one
    first, as pdftotext reads them, not their lines alternating across the
    gutter."""
    pytest.importorskip("fontTools")
    from fixtures.pdf_browser_rtl import BOX_PERSIAN, BOX_SPANISH, two_story_box_page

    data = two_story_box_page(with_table)
    markdown = qv.markdown_from_bytes(data)
    spanish, persian = " ".join(BOX_SPANISH), " ".join(BOX_PERSIAN)
    assert spanish in markdown and persian in markdown
    assert markdown.index(spanish) < markdown.index(persian)
    reference = _pdftotext(data, tmp_path)
    if reference is not None:
        assert "\n".join(BOX_SPANISH) in reference and "\n".join(BOX_PERSIAN) in reference


@pytest.mark.parametrize("page, left, right", [
    ("label_value_form_page", "FORM_LABELS", "FORM_VALUES"),
    ("level_row_table_page", "TABLE_TERMS", "TABLE_GLOSSES"),
])
def test_a_box_of_level_rows_reads_across(qv, page, left, right):
    """The same box holding a form's labels beside their values, or a table
    whose rows stand level: each row reads across, its left text before its
    right one and before the next row's."""
    pytest.importorskip("fontTools")
    from fixtures import pdf_browser_rtl

    markdown = qv.markdown_from_bytes(getattr(pdf_browser_rtl, page)())
    rows = list(zip(getattr(pdf_browser_rtl, left), getattr(pdf_browser_rtl, right)))
    for first, second in rows:
        assert re.search(re.escape(first) + r"\W*" + re.escape(second), markdown), (first, markdown)
    assert markdown.index(rows[0][1]) < markdown.index(rows[1][0])
