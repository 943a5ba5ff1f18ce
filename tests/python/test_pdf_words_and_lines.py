"""Words and lines as the page shows them: words set apart only by their
positions in a font without a space glyph, text written in vertical mode,
lines of small type set close, and raised or lowered figures beside words,
each against pdftotext where it reads the page right."""
import random
import shutil
import subprocess

import pytest

from fixtures.pdf_builder import build_pdf, stream
from pdf_text_tool import glued_words, markdown_pages, markdown_plain_text

pytestmark = pytest.mark.skipif(shutil.which("pdftotext") is None, reason="pdftotext is not installed")


def to_unicode_cmap(codes):
    """A ToUnicode CMap for {two-byte code: character}."""
    pairs = "\n".join("<%04X> <%04X>" % (code, ord(char)) for code, char in sorted(codes.items()))
    return ("/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /Adobe-Identity-UCS def "
            "/CMapType 2 def 1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
            "%d beginbfchar\n%s\nendbfchar\nendcmap CMapName currentdict /CMap defineresource pop end end"
            % (len(codes), pairs))


def one_page_pdf(content, fonts, extra_objects=()):
    """One Letter page drawing `content` with the fonts given as a Font
    resources entry; `extra_objects` follow as objects 5 and on."""
    return build_pdf(["<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R"
                      " /Resources << /Font << %s >> >> >>" % fonts, stream(content), *extra_objects])


def cid_font_pdf(content, codes, widths, encoding="Identity-H", descendant_extra=""):
    """One Letter page drawing `content` in /F1, a CID-keyed CFF font
    (CIDFontType0) with the given encoding, a ToUnicode map of `codes`, and
    its widths given by reference (`widths`: [(first CID, [widths...])])."""
    w_array = " ".join("%d [%s]" % (first, " ".join(map(str, run))) for first, run in widths)
    name = "/ABCDEF+LMRoman10-Regular"
    return one_page_pdf(content, "/F1 5 0 R", [
        "<< /Type /Font /Subtype /Type0 /BaseFont %s /Encoding /%s /DescendantFonts [6 0 R] /ToUnicode 8 0 R >>"
        % (name, encoding),
        "<< /Type /Font /Subtype /CIDFontType0 /BaseFont %s /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) "
        "/Supplement 0 >> /FontDescriptor 9 0 R /W 7 0 R %s >>" % (name, descendant_extra),
        "[%s]" % w_array,
        stream(to_unicode_cmap(codes)),
        "<< /Type /FontDescriptor /FontName %s /Flags 6 /FontBBox [-430 -290 1417 1127] /ItalicAngle 0 "
        "/Ascent 1127 /Descent -290 /CapHeight 683 /StemV 93 >>" % name])


def pdftotext_text(path):
    return subprocess.run(["pdftotext", str(path), "-"], capture_output=True, check=True, text=True).stdout


def plain_text(markdown):
    return " ".join(markdown_plain_text(text) for text in markdown_pages(markdown).values())


def markdown_text(qv, data):
    return plain_text(qv.markdown_from_bytes(data))


def assert_both_read_whole(qv, tmp_path, data, texts):
    """pdftotext and our Markdown each hold every one of `texts` whole
    (white space folded)."""
    path = tmp_path / "page.pdf"
    path.write_bytes(data)
    peer, ours = " ".join(pdftotext_text(path).split()), " ".join(markdown_text(qv, data).split())
    for text in texts:
        assert text in peer
        assert text in ours


# Lines of a paper set by a TeX engine: its words apart by TJ adjustments
# only, its letters kerned inside them.
PAPER_LINES = ["Micrologus Library 76: Alchemica Latina 1.2 vols. was the work",
               "of a clarinet maker who set his words apart by position only,",
               "with kerned pairs such as AV, To, Wa, ry and fi inside words.",
               "Two columns of the journal keep wasthe and aclarinet apart too."]
# Widths in thousandths of Latin Modern's, near enough: narrow punctuation,
# wide capitals. The font's subset numbers its glyphs from 1, so CID 32 is a
# letter (here "m") and no code is a space.
NARROW, WIDE = ".,:;il1fjrt", "ABCDEFGHKLMNOPQRSTUVWXYZmw"


def glyph_width(char):
    return 278 if char in NARROW else 750 if char in WIDE else 500


def positioned_words_pdf(lines, gaps, kerns, seed):
    chars = sorted(set("".join(lines).replace(" ", "")))
    chars.remove("m")
    chars.insert(31, "m")  # CID 32, as wide as a letter gets
    cid = {char: k + 1 for k, char in enumerate(chars)}
    rng = random.Random(seed)
    content = ["BT /F1 9.9626 Tf 72 700 Td 11.955 TL"]
    for line in lines:
        parts = []
        for k, word in enumerate(line.split(" ")):
            if k:
                parts.append(str(-rng.choice(gaps)))
            codes = ""
            for at, char in enumerate(word):
                if at and rng.random() < 0.35:
                    parts.append("<%s>" % codes)
                    parts.append(str(rng.choice(kerns)))
                    codes = ""
                codes += "%04X" % cid[char]
            parts.append("<%s>" % codes)
        content.append("[%s] TJ T*" % " ".join(parts))
    content.append("ET")
    return cid_font_pdf("\n".join(content), {code: char for char, code in cid.items()},
                        [(1, [glyph_width(char) for char in chars])])


@pytest.mark.parametrize("gaps, kerns", [
    (range(160, 401, 5), range(10, 61, 5)),     # words parted by TJ gaps, letters kerned together
    (range(160, 401, 5), range(-60, -9, 5)),    # letters kerned apart by less than a word gap
    ((235,), (-40, 30)),                        # the usual gap of a TeX-set line
])
def test_words_parted_only_by_their_positions_keep_their_spaces(qv, tmp_path, gaps, kerns):
    """A CID-keyed font with no space glyph whose code 32 is a letter: the
    gaps that pdftotext reads as spaces are spaces, and no kerned word is
    split."""
    data = positioned_words_pdf(PAPER_LINES, gaps, [-k for k in kerns], seed=len(gaps) + len(kerns))
    path = tmp_path / "positioned.pdf"
    path.write_bytes(data)
    expected = " ".join(PAPER_LINES)
    assert " ".join(pdftotext_text(path).split()) == expected
    ours = markdown_text(qv, data)
    assert " ".join(ours.split()) == expected
    assert not glued_words({1: expected}, {1: expected}, ours)


# Columns of a page set in vertical writing, in reading order: the first
# stands rightmost.
VERTICAL_COLUMNS = ["進行することができること", "縦書きの文は上から下へ", "列は右から左へ読みます"]


def vertical_page_pdf(per_glyph, size=12, jitter=0.0):
    """The columns in an Identity-V font: each shown as one array, or glyph by
    glyph, the glyphs' x moved by up to `jitter` of the size (as a producer
    that places each glyph by its own width does)."""
    chars = sorted(set("".join(VERTICAL_COLUMNS)))
    cid = {char: 0x0400 + k for k, char in enumerate(chars)}
    content = ["BT /F1 %d Tf" % size]
    for k, column in enumerate(VERTICAL_COLUMNS):
        x, top = 500 - 2 * size * k, 700
        if per_glyph:
            for at, char in enumerate(column):
                shift = jitter * size * ((at * 7) % 5) / 4
                content.append("1 0 0 1 %.2f %.2f Tm <%04X> Tj" % (x + shift, top - 1.1 * size * at, cid[char]))
        else:
            content.append("1 0 0 1 %d %d Tm [<%s>] TJ" % (x, top, "".join("%04X" % cid[c] for c in column)))
    content.append("ET")
    return cid_font_pdf("\n".join(content), {code: char for char, code in cid.items()},
                        [(0x0400, [1000] * len(chars))], encoding="Identity-V",
                        descendant_extra="/DW2 [880 -1000]")


@pytest.mark.parametrize("per_glyph, size, jitter", [(False, 12, 0.0), (True, 12, 0.0), (True, 30, 0.22)])
def test_vertical_writing_reads_down_each_column_from_right_to_left(qv, tmp_path, per_glyph, size, jitter):
    data = vertical_page_pdf(per_glyph, size, jitter)
    markdown = qv.markdown_from_bytes(data)
    assert "|" not in markdown
    assert "".join(plain_text(markdown).split()) == "".join(VERTICAL_COLUMNS)


HELVETICA = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"
# Helvetica's widths of the characters the note uses, in thousandths.
HELVETICA_WIDTHS = {" ": 278, ",": 278, ".": 278, "$": 556, "3": 556, "C": 722, "a": 556, "b": 556, "c": 500,
                    "d": 556, "e": 556, "f": 278, "g": 556, "h": 556, "i": 222, "j": 222, "k": 500, "l": 222,
                    "n": 556, "o": 556, "p": 556, "r": 333, "s": 500, "t": 278, "u": 556, "w": 722, "x": 500,
                    "y": 500}
SMALL_NOTE = ["Check here if you, or your", "spouse if filing jointly, want $3", "to go to this fund. Checking a",
              "box below will not change", "your tax or refund."]


def small_type_page(step):
    """A form's narrow box holding a note in 7 pt type drawn glyph by glyph,
    its lines `step` apart, beside the form's own lines of 9 pt text."""
    ops = ["0.5 w 480 640 110 50 re S", "BT /F1 7 Tf"]
    y = 682.0
    for line in SMALL_NOTE:
        x = 483.0
        for char in line:
            if char != " ":
                ops.append("1 0 0 1 %.2f %.2f Tm (%s) Tj" % (x, y, char))
            x += HELVETICA_WIDTHS[char] * 7 / 1000
        y -= step
    ops.append("/F1 9 Tf")
    for k in range(12):
        ops.append("1 0 0 1 72 %d Tm (Line %d of the form, its words apart.) Tj" % (690 - 11 * k, k + 1))
    ops.append("ET")
    return one_page_pdf("\n".join(ops), "/F1 " + HELVETICA)


@pytest.mark.parametrize("step", [7.0, 4.9, 4.2])
def test_lines_of_small_type_set_close_stay_apart(qv, tmp_path, step):
    """Lines whose glyphs overlap along the line are two lines however near
    their baselines: each line of the note reads whole, none interleaved
    with the next. (Where the note's lines fall among the form's is the
    reading order's business.)"""
    assert_both_read_whole(qv, tmp_path, small_type_page(step), SMALL_NOTE)


def raised_after_text_page(lead, raised, rest):
    """`lead` at 10 pt, then `raised` at 6 pt raised by 3.5 pt right where
    the lead's last glyph (a space, when it ends in one) ends, then `rest`."""
    x = 72 + sum(HELVETICA_WIDTHS.get(char, 556) for char in lead) / 100
    ops = ["BT /F1 10 Tf 1 0 0 1 72 700 Tm (%s) Tj" % lead,
           "/F1 6 Tf 1 0 0 1 %.2f 703.5 Tm (%s) Tj" % (x, raised),
           "/F1 10 Tf 1 0 0 1 %.2f 700 Tm (%s) Tj" % (x + 0.556 * 6 * len(raised), rest),
           "1 0 0 1 72 686 Tm (A second line of plain text follows it here.) Tj ET"]
    return one_page_pdf("\n".join(ops), "/F1 " + HELVETICA)


@pytest.mark.parametrize("lead, raised, rest, expected", [
    # The numerator of a fraction after a word and its drawn space keeps
    # the space.
    ("Cut the board up to ", "1", "/4 inch thick, and the rest runs on.", "up to 1/4 inch thick"),
    # A reference mark right after its word stays on it.
    ("The board was cut", "3", " and the rest runs on.", "was cut3 and the rest"),
])
def test_a_raised_figure_keeps_the_space_drawn_before_it(qv, tmp_path, lead, raised, rest, expected):
    data = raised_after_text_page(lead, raised, rest)
    path = tmp_path / "raised.pdf"
    path.write_bytes(data)
    assert expected in " ".join(pdftotext_text(path).split())
    assert expected in " ".join(markdown_text(qv, data).split())


def helvetica_width(text, size):
    return sum(HELVETICA_WIDTHS.get(char, 667 if char.isupper() else 556) for char in text) * size / 1000


@pytest.mark.parametrize("order", ["words first", "indices first"])
def test_indices_drawn_apart_stay_out_of_the_words(qv, tmp_path, order):
    """A line of lowered indices drawn as a string of its own, over a line
    whose text is cut mid-word ("a" "ppear"): the word stays whole, the
    indices never land inside it."""
    lead, tail = "When both BAF  and BAF  a", "ppear in the denominator, the change is less."
    words = ["1 0 0 1 72 700 Tm (%s) Tj" % lead,
             "1 0 0 1 %.2f 700 Tm (%s) Tj" % (72 + helvetica_width(lead, 10), tail)]
    indices = ["/F1 6 Tf 1 0 0 1 %.2f 697.7 Tm (3 4) Tj /F1 10 Tf" % (72 + helvetica_width("When both BAF", 10))]
    shown = words + indices if order == "words first" else indices + words
    ops = ["BT /F1 10 Tf", *shown, "1 0 0 1 72 686 Tm (A second line of plain text follows it here.) Tj ET"]
    data = one_page_pdf("\n".join(ops), "/F1 " + HELVETICA)
    ours = " ".join(markdown_text(qv, data).split())
    assert "When both BAF and BAF appear in the denominator, the change is less." in ours.replace(" 3 4", "")
    assert "a3" not in ours and "3 4 ppear" not in ours



def _word_gap_page(case):
    """(PDF bytes, texts both readers must read whole) of a word-gap page."""
    from fixtures import pdf_word_gaps

    if case == "columns":
        pdf, left, right = pdf_word_gaps.justified_columns_page()
        return pdf, [left, right]
    if case == "character spacing":
        return pdf_word_gaps.character_spacing_book_page()
    return pdf_word_gaps.capital_headline_page()


@pytest.mark.parametrize("case", ["columns", "character spacing", "capitals"])
def test_word_gaps_made_without_a_space_glyph_read_as_pdftotext_reads_them(qv, tmp_path, case):
    """Gaps that pdftotext reads as word spaces are spaces, and no tracked
    letter stands apart: a justified line ending in the space before its
    next word stays apart from the line of the next column 11.5 pt away
    (each column reads whole, in turn); a one-letter word parted from the
    next by character spacing inside a string of two glyphs, not the
    tracking of a title; capitals set tight whose words stand apart by an
    adjustment narrower than the gap asked after capitals."""
    pytest.importorskip("reportlab")
    assert_both_read_whole(qv, tmp_path, *_word_gap_page(case))


def test_figures_set_apart_by_wide_character_spacing_stay_in_their_cells(qv, tmp_path):
    """A spreadsheet's PDF writer shows a row's figures in one array under a
    character spacing of about three em, pulling every glyph back by the
    adjustment after it except where the next cell starts: each figure is a
    token of its own, as pdftotext reads it, never glued to its neighbour
    ("1,1891,826"), and stands in its own cell of its row."""
    pytest.importorskip("reportlab")
    from fixtures.pdf_word_gaps import SPREAD_ROWS, spread_figures_table_page

    data, figures = spread_figures_table_page()
    path = tmp_path / "table.pdf"
    path.write_bytes(data)
    peer = pdftotext_text(path).split()
    assert all(figure in peer for figure in figures)
    markdown = qv.markdown_from_bytes(data)
    for name, row in SPREAD_ROWS:
        assert "|%s|%s|" % (name, "|".join(row)) in markdown
