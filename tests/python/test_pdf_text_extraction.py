"""Content extraction over whole documents, through the text-item dump tool
(tests/tools/pdf_text_dump.cpp): positions of a long generated document,
and the words of the corpus PDFs against pdftotext, beside pypdfium2
measured the same way. The same measures on the Markdown that users get
judge the reading order of the layout and the words the writer keeps."""
import os
import pathlib
import shutil

import pytest

from conftest import corpus_files
from pdf_text_tool import (LOST_CATEGORIES, build_dump_tool, changed_letter_words, compare, format_lost_words,
                           lost_word_report, lost_words, markdown_pages, markdown_plain_text, markdown_text_pages, marked_items,
                           move_changed_letters, our_pages, pdfium_pages, pdftotext_pages, sort_lost_words)
from pdf_text_tool import glued_words, markdown_text

RECALL = 0.95
SANITIZED = "asan" in os.environ.get("LD_PRELOAD", "")

# Files whose reference words depend on work outside content extraction;
# they are measured and reported, not judged.
KNOWN_GAPS = {
    "rotated-arabic-pages.pdf": "the reference gives this Arabic in visual order; its lines hold more Latin letters "
                                "than Arabic ones, and the Arabic word among them reads in reading order",
    "tagged-arabic-rtl.pdf": "the reference splits each lam-alef ligature into alef then lam (\"اإلنتاجية\"); we "
                             "read lam then alef (\"الإنتاجية\")",
    "text-minimal-handwritten.pdf": "the reference splits letter-spaced words into letters, which we close up",
    "threecol-irs-instructions-50p.pdf": "dot leaders set with character spacing: the reference gives each dot as a "
                                         "word (over 6% of its words), we keep a leader as one word",
    "encoding-non-unicode-cmap.pdf": "the reference gives the font's codes as text (its CMap maps to no Unicode); "
                                     "we read the words through the font's own encoding",
    "positional-czech-letter-spaced-exstream.pdf": "the peers read letter-spaced words letter by letter, which we close "
                                                   "up; words set apart only by position",
    "rtl-arabic-cid-truetype-pstopdf.pdf": "the lam-alef ligature read in another order than the reference's",
    "cjk-japanese-land-registry-table-8p.pdf": "no vertical writing: a register set as a grid of characters, each row "
                                               "one string; both peers read a row number, its box rule and the cell "
                                               "text after it as one token (\"4│大阪市中央区高麗橋四丁目\"), our items "
                                               "part them at the gap of about four characters between them",
}


@pytest.fixture(scope="module")
def references():
    """Per corpus PDF, pdftotext's pages and pypdfium2's pages, made once for
    the tests that compare with them."""
    if shutil.which("pdftotext") is None:
        pytest.skip("pdftotext is not installed")
    pytest.importorskip("pypdfium2")
    made = {}
    for path in corpus_files("pdf"):
        try:
            pdfium = pdfium_pages(path)
        except Exception:  # a document pdfium cannot open counts as no text
            pdfium = {}
        made[path] = (pdftotext_pages(path), pdfium)
    return made


@pytest.fixture(scope="module")
def dump_tool(tmp_path_factory):
    tool = build_dump_tool(tmp_path_factory.mktemp("tool") / "pdf_text_dump")
    if tool is None:
        pytest.skip("the libraries are not built (make build)")
    return tool


def dump_items(tool, path):
    import subprocess

    result = subprocess.run([str(tool), str(path)], capture_output=True, check=True, timeout=300)
    items = []
    for line in result.stdout.decode("utf-8").splitlines():
        _, page, x, y, width, size, kind, text = line.split("\t", 7)
        items.append((int(page), float(x), float(y), float(size), kind, text))
    return items


def test_long_generated_document_keeps_drawstring_positions(dump_tool, tmp_path):
    canvas_module = pytest.importorskip("reportlab.pdfgen.canvas")
    path = tmp_path / "long.pdf"
    canvas = canvas_module.Canvas(str(path), pagesize=(612, 792))
    expected = {}
    for page in range(1, 301):
        for line in range(3):
            x, y = 72 + 13 * line + page % 7, 700 - 40 * line - page % 11
            size = 9 + line * 3
            canvas.setFont(("Helvetica", "Times-Bold", "Courier")[line], size)
            text = f"Page{page}Line{line}"
            canvas.drawString(x, y, text)
            expected[(page, text)] = (x, y, size)
        canvas.showPage()
    canvas.save()
    found = {(page, text): (x, y, size) for page, x, y, size, kind, text in dump_items(dump_tool, path)
             if kind == "text"}
    assert set(found) == set(expected)
    for key, (x, y, size) in expected.items():
        assert found[key] == pytest.approx((x, y, size), abs=0.01), key


def test_cjk_documents_give_their_scripts(dump_tool, corpus):
    scripts = {
        "cjk-unijis-ucs2-h.pdf": "\u597d\u9178\u7403",
        "cjk-90ms-rksj-h.pdf": "\u65e5\u672c\u8a9e",
        "cjk-chinese-identity-h-22p.pdf": None,
        "cjk-korean-identity-h-4p.pdf": None,
    }
    for name, sample in scripts.items():
        path = corpus / "pdf" / name
        if not path.exists():
            continue
        text = "".join(item[5] for item in dump_items(dump_tool, path))
        if sample:
            assert sample in text, name
        if "korean" in name:
            assert any("\uac00" <= c <= "\ud7af" for c in text), name
        if "chinese" in name:
            assert any("\u4e00" <= c <= "\u9fff" for c in text), name


def test_corpus_words_against_pdftotext(dump_tool, corpus, references):
    """Per file: our recall and order of pdftotext's words must reach 95% and
    85% where pypdfium2's do, and elsewhere be no worse than pypdfium2's
    (with a small allowance for word splitting). Order is reported, not
    judged: the items come line by line down the page, and reading order
    across columns belongs to the layout stage."""
    rows, failures = [], []
    for path, (reference, pdfium) in references.items():
        pages, error = our_pages(dump_tool, path)
        ours = {page: " ".join(texts) for page, texts in pages.items()}
        total, found, ordered = compare(reference, ours)
        _, peer_found, peer_ordered = compare(reference, pdfium)
        if total == 0:
            continue
        recall, peer_recall = found / total, peer_found / total
        rows.append(f"{path.name}: {recall:.3f} {ordered / total:.3f} (pdfium {peer_recall:.3f} "
                    f"{peer_ordered / total:.3f}) {error[:60]}")
        target = RECALL if peer_recall >= RECALL else peer_recall
        if recall < target - 0.02 and path.name not in KNOWN_GAPS:
            failures.append(rows[-1])
    print("\n".join(rows))
    assert not failures, "\n".join(failures)


ORDER = 0.85
ALLOWANCE = 0.02

# Files whose Markdown keeps fewer of pdftotext's words, or in another order,
# than the judgement asks, for a reason outside the reading order: measured
# and reported, not judged. The first entries have the reasons of the text
# items above; they are listed here again so that each list can shrink on
# its own as that work lands.
MARKDOWN_KNOWN_GAPS = {
    "cjk-unicns-utf16-h-form.pdf": "a private-use mapping in the font's map and run order inside a word",
    "rotated-arabic-pages.pdf": "the reference gives this Arabic in visual order; its lines hold more Latin letters "
                                "than Arabic ones, and the Arabic word among them reads in reading order",
    "tagged-arabic-rtl.pdf": "the reference splits each lam-alef ligature into alef then lam (\"اإلنتاجية\"); we "
                             "read lam then alef (\"الإنتاجية\")",
    "table-stream-indictments.pdf": "the words of a right-to-left table cell are joined left to right, as the "
                                    "cell-joining rule orders them",
    "text-minimal-handwritten.pdf": "the reference splits letter-spaced words into letters, which we close up",
    "type3-geotopo-book-117p.pdf": "the reference shows codes of math glyphs that the glyph names give their "
                                   "characters",
    "encrypted-rc4-real-table.pdf": "a table shaded in bands, read row by row between its bands where the "
                                    "reference reads it column by column",
    "broken-stream-length.pdf": "the pipeline classifies the document as image-based and writes no Markdown",
    "cjk-chinese-identity-h-22p.pdf": "running header and page numbers removed by design; table cells read by row",
    "fonts-standard14-14p.pdf": "repeated header and sample line removed by design; a cell '\\' before a "
                                "separator reads as an escaped pipe",
    "form-pdflatex.pdf": "the page number is removed by design",
    "table-stream-warn-report-16p.pdf": "a table continued over pages is written on its first page",
    "text-court-transcript-line-numbers.pdf": "the margin column of line numbers is dropped; pdftotext keeps it",
    "long-freeculture-352p.pdf": "the proof's margin ruler of line numbers is dropped; pdftotext keeps it",
    "encrypted-tagged-form.pdf": "rate tables written row by row where pdftotext reads down their columns",
    "form-irs-1040-prefilled.pdf": "dot leaders folded to '...', the form number at the top edge removed as a "
                                   "page number, fields read row by row",
    "table-icdar-us-020.pdf": "tables written row by row where pdftotext reads down their columns; footnotes "
                              "at the foot of a column come after both columns",
    "broken-linearized-hints.pdf": "three columns of glyph listings are written as one table row by row; "
                                   "pdftotext reads them column by column",
    "twocol-latex-multicolumn.pdf": "a column's block above the other column's text is read first, as the "
                                    "text-column order places it",
    "threecol-irs-instructions-50p.pdf": "dot leaders set with character spacing: the reference gives each dot as a "
                                         "word (over 6% of its words); the proofs' running header is removed by "
                                         "design",
    "encoding-non-unicode-cmap.pdf": "the reference gives the font's codes as text (its CMap maps to no Unicode); "
                                     "we read the words through the font's own encoding",
    "cjk-japanese-land-registry-table-8p.pdf": "a register whose rows are each one string ruled with box-drawing "
                                               "characters: the peers read a box rule and the cell text beside it as "
                                               "one token where we part them, and parts of the grid read as "
                                               "pseudo-tables in another order",
    "form-french-payslip-14p.pdf": "the repeated heading block of each payslip removed as running lines",
    "multicol-german-newsletter-2p.pdf": "columns of a newsletter read in another order than the reference's",
    "noembed-axapta-estonian-credit-note.pdf": "fields of a credit note read in another order than the reference's",
    "noembed-dompdf-spanish-course-17p.pdf": "the repeated heading of each page removed as a running line",
    "noembed-macroman-wingdings-french-insurance-form.pdf": "the page check drops the form's page of symbol-font "
                                                            "text as needing OCR",
    "polish-legacy-font-encoding-no-tounicode-3p.pdf": "letters of a legacy Polish font encoding read otherwise",
    "positional-czech-letter-spaced-exstream.pdf": "the peers read letter-spaced words letter by letter, which we "
                                                   "close up; words set apart only by position",
    "positional-iop-journal-cid-12p.pdf": "words set apart only by position glued; the running lines removed",
    "positional-pdftex-french-thesis-12p.pdf": "formulas and small capitals set apart otherwise than the reference",
    "rtl-arabic-cid-truetype-pstopdf.pdf": "the lam-alef ligature read in another order than the reference's",
    "rtl-arabic-indesign-booklet-23p.pdf": "lam-alef ligatures read in another order; running lines removed",
    "rtl-hebrew-land-authority-form-2p.pdf": "right-to-left words of form fields and cells in another order",
    "vertical-chinese-table-identity-v.pdf": "text set in vertical writing is read across",
    "positional-german-package-leaflet-esko-2p.pdf": "the proof's job panel beside the crop box is dropped as text "
                                                     "wholly outside the visible page; pdftotext keeps it",
    "vertical-japanese-manual-identity-v.pdf": "the layout program's slug line outside the crop box is dropped as "
                                               "text wholly outside the visible page; pdftotext keeps it",
}


@pytest.mark.skipif(SANITIZED, reason="a figure of the output, which the sanitizer does not change; the corpus "
                                      "sweep makes the same conversions under it")
def test_markdown_words_and_order_against_pdftotext(qv, corpus, references):
    """Per file, page by page: of pdftotext's words, the share present in the
    Markdown text (recall) and the share in pdftotext's order (order) must
    reach 95% and 85% where pypdfium2's text does, and elsewhere be no worse
    than pypdfium2's less a small allowance for word splitting."""
    rows, failures = [], []
    for path, (reference, pdfium) in references.items():
        ours = markdown_text_pages(qv, path)
        total, found, ordered = compare(reference, ours)
        _, peer_found, peer_ordered = compare(reference, pdfium)
        if total == 0:
            continue
        ours_pair, peer_pair = (found / total, ordered / total), (peer_found / total, peer_ordered / total)
        rows.append(f"{path.name}: {ours_pair[0]:.3f} {ours_pair[1]:.3f} "
                    f"(pdfium {peer_pair[0]:.3f} {peer_pair[1]:.3f})")
        short = any(got < (goal if peer >= goal else peer) - ALLOWANCE
                    for got, peer, goal in zip(ours_pair, peer_pair, (RECALL, ORDER)))
        if short and path.name not in MARKDOWN_KNOWN_GAPS:
            failures.append(rows[-1])
    print("\n".join(rows))
    assert not failures, "\n".join(failures)


@pytest.mark.parametrize("markdown, pages", [
    ("## Page: 1\n\n# Title\n\n|a|b|\n|---|---|\n|x \\| y|**bold** *it*|\n\n## Page: 2\n\n"
     "<!-- note -->\n> quoted [link](https://example.com) ![Image: p](image)\n- item\n<center>mid</center>\n"
     "```\ncode\n```\n## Page: 1\n\nmore",
     {1: ["Title", "a", "b", "x", "|", "y", "bold", "it", "more"],
      2: ["quoted", "link", "item", "mid", "code"]}),
    ("text before any marker\n## Page: 3\n\nwith a|pipe in text", {3: ["with", "a|pipe", "in", "text"]}),
    ("## Page: 1\n\n|5.3\\*\\*|\\*\\* P|\n1\\. \\# not \\*emphasis\\* C:\\\\dir", {1: ["5.3**", "**", "P", "1.", "#", "not",
                                                                              "*emphasis*", "C:\\dir"]}),
    ("## Page: 1\n\n***both*** and *ALLOBJ or *JOBCTL, a * b", {1: ["both", "and", "*ALLOBJ", "or", "*JOBCTL,",
                                                                   "a", "*", "b"]}),
])
def test_markdown_plain_text_keeps_only_the_words(markdown, pages):
    got = {page: markdown_plain_text(text).split() for page, text in markdown_pages(markdown).items()}
    assert got == pages


def test_three_prose_columns_are_read_column_by_column(qv, tmp_path):
    """Three columns of running text, too many for the table pass's gutter
    split, stay text and are read one column after the other."""
    canvas_module = pytest.importorskip("reportlab.pdfgen.canvas")
    path = tmp_path / "three-columns.pdf"
    canvas = canvas_module.Canvas(str(path), pagesize=(612, 792))
    canvas.setFont("Times-Roman", 9)
    vocabulary = ("the crew would use the checklist when the airplane shows an alert and the system gives "
                  "guidance for manual trim of the stabilizer in normal and abnormal flight").split()
    drawn = []
    for column, x in enumerate((45, 235, 425)):
        for line in range(60):
            text = f"c{column}l{line} " + " ".join(vocabulary[(line * 7 + column * 3 + k) % len(vocabulary)]
                                                   for k in range(5))
            canvas.drawString(x, 740 - 11 * line, text)
            drawn.append(text)
    canvas.save()
    markdown = qv.markdown_from_bytes(path.read_bytes())
    assert "|---" not in markdown
    total, found, ordered = compare({1: " ".join(drawn)}, markdown_text_pages(qv, path))
    assert found == total and ordered == total


def test_lines_that_start_like_page_labels_keep_their_words(qv, tmp_path):
    """A paragraph that begins with "Page" and a number goes on in words:
    it is text, and only a bare page label is dropped."""
    canvas_module = pytest.importorskip("reportlab.pdfgen.canvas")
    path = tmp_path / "page-label.pdf"
    canvas = canvas_module.Canvas(str(path), pagesize=(612, 792))
    canvas.setFont("Helvetica", 11)
    canvas.drawString(72, 700, "The report opens with a short summary of the findings.")
    canvas.drawString(72, 600, "Page 3 shows the results of the study in detail.")
    canvas.drawString(72, 500, "Page 7 of 9")
    canvas.save()
    text = markdown_text_pages(qv, path)[1]
    assert "Page 3 shows the results of the study in detail." in text
    assert "Page 7" not in text


def test_a_page_holding_only_a_table_keeps_it_under_its_own_page(qv, tmp_path):
    """A ruled table alone on the middle page of three is written under that
    page, not under the page before it."""
    canvas_module = pytest.importorskip("reportlab.pdfgen.canvas")
    path = tmp_path / "table-page.pdf"
    canvas = canvas_module.Canvas(str(path), pagesize=(612, 792))
    canvas.setFont("Helvetica", 11)
    canvas.drawString(72, 700, "First page with a line of running text.")
    canvas.showPage()
    canvas.setFont("Helvetica", 10)
    xs, ys = [72, 192, 312, 432], [700, 680, 660, 640, 620]
    for x in xs:
        canvas.line(x, ys[-1], x, ys[0])
    for y in ys:
        canvas.line(xs[0], y, xs[-1], y)
    for row in range(4):
        for column in range(3):
            canvas.drawString(xs[column] + 4, ys[row] - 14, f"cell{row}{column}")
    canvas.showPage()
    canvas.setFont("Helvetica", 11)
    canvas.drawString(72, 700, "Third page with a line of running text.")
    canvas.save()
    pages = markdown_pages(qv.markdown_from_bytes(path.read_bytes()))
    assert "cell" not in pages[1]
    assert "|cell00|cell01|cell02|" in pages[2] and "cell32" in pages[2]
    assert "cell" not in pages[3]


def test_a_minus_sign_drawn_apart_keeps_its_space(qv, tmp_path):
    """A number with a minus sign drawn a word gap after the text before it
    stays a word of its own; a hyphen would join."""
    canvas_module = pytest.importorskip("reportlab.pdfgen.canvas")
    from reportlab.pdfbase.pdfmetrics import stringWidth

    path = tmp_path / "minus.pdf"
    canvas = canvas_module.Canvas(str(path), pagesize=(612, 792))
    canvas.setFont("Helvetica", 11)
    for y, before, after in ((700, "The balance moved by", "-250 dollars this year."),
                             (660, "Rates changed from 15.1 to", "-11.9 in the period.")):
        canvas.drawString(72, y, before)
        canvas.drawString(72 + stringWidth(before, "Helvetica", 11) + 3.1, y, after)
    canvas.save()
    text = markdown_text_pages(qv, path)[1]
    assert "moved by -250 dollars" in text and "to -11.9 in" in text


def test_code_in_a_monospace_base_font_becomes_a_code_block(qv, tmp_path):
    """Producers name their fonts F1, F2: a line set in Courier is found as
    code by the font's BaseFont, not by its resource name."""
    canvas_module = pytest.importorskip("reportlab.pdfgen.canvas")
    path = tmp_path / "code.pdf"
    canvas = canvas_module.Canvas(str(path), pagesize=(612, 792))
    canvas.setFont("Helvetica", 11)
    canvas.drawString(72, 700, "The program below prints a greeting.")
    canvas.setFont("Courier", 10)
    canvas.drawString(72, 680, "print('hello')")
    canvas.setFont("Helvetica", 11)
    canvas.drawString(72, 650, "It runs on every platform.")
    canvas.save()
    assert b"/Courier" in path.read_bytes() and b"/F2" in path.read_bytes()
    assert "```\nprint('hello')\n```" in qv.markdown_from_bytes(path.read_bytes())


def test_a_show_that_moves_the_pen_back_after_its_text_keeps_the_next_glyph_in_its_word(qv):
    """A producer that places each show on its own closes a TJ array with an
    adjustment moving the pen back, then steps to the next glyph: the comma
    drawn right after "m11" belongs to its word."""
    from fixtures.pdf_builder import build_pdf, stream

    content = ("BT /F1 8.52 Tf 132 343.4 Td (float ) Tj 20 0 Td [(m11) 585.938] TJ 17.52 0 Td (, float m12.) Tj ET")
    font = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"
    pdf = build_pdf(["<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                     "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R"
                     " /Resources << /Font << /F1 %s >> >> >>" % font, stream(content)])
    assert "float m11, float m12." in qv.markdown_from_bytes(pdf)


_PROSE = ("the committee reviewed each of the proposals submitted during the year and found that most of them met "
          "the standards set out in the guidance for local programs and their partners").split()


def _prose_lines(tag, count, width, size):
    """`count` lines of running text that fill `width` points, each opened by
    its tag and number ("a00", "a01", ...)."""
    from reportlab.pdfbase.pdfmetrics import stringWidth

    lines, k = [], 0
    for number in range(count):
        words = [f"{tag}{number:02d}"]
        while stringWidth(" ".join(words + [_PROSE[k % len(_PROSE)]]), "Helvetica", size) <= width:
            words.append(_PROSE[k % len(_PROSE)])
            k += 1
        lines.append(" ".join(words))
    return lines


def _short_column_beside_figures(canvas):
    """A short right column beside a long left one, over photographs whose
    labels stand in the gutter band, two captions on one baseline across the
    gutter, and a line holding only "."."""
    width, gutter = 246, 12
    left, right = _prose_lines("a", 22, width, 9.5), _prose_lines("b", 10, width, 9.5)
    left[12] = "."
    canvas.setFont("Helvetica", 9.5)
    for column, lines in ((54, left), (54 + width + gutter, right)):
        for number, text in enumerate(lines):
            canvas.drawString(column, 740 - 12 * number, text)
    canvas.setFont("Helvetica-Oblique", 8)
    canvas.drawString(54, 466, "Figure 1 shows the site plan")
    canvas.drawString(54 + width + gutter, 466, "Figure 2 shows the finished hall")
    canvas.setFont("Helvetica", 7)
    for x, y, label in ((280, 560, "Door A"), (304, 600, "Ramp"), (298, 520, "Exit"), (330, 540, "Hall")):
        canvas.drawString(x, y, label)
    return left + right


def _columns_between_tables(canvas):
    """Two short columns between the notes of a table across the page above
    them and a small table below them whose caption and notes run across the
    gutter."""
    width, gutter = 254, 16
    left, right = _prose_lines("a", 16, width, 9.25), _prose_lines("b", 14, width, 9.25)
    canvas.setFont("Helvetica", 8)
    canvas.drawString(36, 670, "NOTE: Detail may not sum to totals due to rounding.")
    canvas.drawString(36, 660, "SOURCE: The survey of programs and their partners in the year of the study, all regions.")
    canvas.setFont("Helvetica", 9.25)
    for column, lines, top in ((36, left, 600), (36 + width + gutter, right, 604)):
        for number, text in enumerate(lines):
            canvas.drawString(column, top - 12.1 * number, text)
    canvas.setFont("Helvetica-Bold", 10)
    for x, y, text in ((166, 392, "Table 4. Number and percentage of reading items"),
                       (218, 380, "in the assessment, by item format and year"),
                       (218, 368, "format and the year of the assessment: 2011")):
        canvas.drawString(x, y, text)
    canvas.setFont("Helvetica", 7.75)
    for row, (name, count, share) in enumerate((("Total", "135", "100"), ("Multiple choice", "74", "55"),
                                                ("Constructed", "61", "45"))):
        canvas.drawString(166, 350 - 11 * row, name)
        canvas.drawRightString(368, 350 - 11 * row, count)
        canvas.drawRightString(408, 350 - 11 * row, share)
    canvas.setFont("Helvetica", 7.25)
    canvas.drawString(166, 305, "SOURCE: International Association for the Evaluation of Educational")
    canvas.drawString(166, 296, "Achievement (IEA), Progress in International Reading Literacy Study")
    return left + right


def _columns_under_a_listing(canvas):
    """Two short columns, drawn row by row, under a program listing set
    across the page whose comments run over the gutter and whose pieces
    outnumber the columns': split at the columns' gutter, the page's left
    side holds the listing's code and reads as no running text."""
    width, gutter = 240, 12
    left, right = _prose_lines("a", 12, width, 9), _prose_lines("b", 12, width, 9)
    canvas.setFont("Courier", 8)
    for row in range(30):
        canvas.drawString(54, 760 - 9 * row, f"v{row} := ld state[{700 + 4 * row}]")
        canvas.drawString(165, 760 - 9 * row, f"// load slot {row:02d} from the trace record")
    canvas.setFont("Helvetica-Oblique", 9)
    canvas.drawString(54, 478, "Figure 3. The listing for the sample program, one slot to a line.")
    canvas.setFont("Helvetica", 9)
    for number, texts in enumerate(zip(left, right)):  # drawn row by row, across the gutter
        for column, text in zip((54, 54 + width + gutter), texts):
            canvas.drawString(column, 440 - 11 * number, text)
    return left + right


@pytest.mark.parametrize("draw", [_short_column_beside_figures, _columns_between_tables, _columns_under_a_listing])
def test_two_columns_with_figures_and_tables_are_read_column_by_column(qv, tmp_path, draw):
    """What a page adds to two columns (labels in the gutter band, captions
    across it, a column cut short, tables above and below them) never has
    the columns read across: every line of the left column comes before the
    right one's."""
    canvas_module = pytest.importorskip("reportlab.pdfgen.canvas")
    path = tmp_path / "columns.pdf"
    canvas = canvas_module.Canvas(str(path), pagesize=(612, 792))
    lines = draw(canvas)
    canvas.save()
    import re

    expected = [line.split()[0] for line in lines if line != "."]
    assert re.findall(r"\b[ab]\d\d\b", qv.markdown_from_bytes(path.read_bytes())) == expected


@pytest.mark.parametrize("options", [
    {},
    {"mode": "tj", "tree_in_rows": True},
    {"mode": "words", "gutter": 10.0},
    {"right_first": True, "title": False, "footer": False},
    {"right": (4, 3, 4)},
    {"figure_top": 318.0, "gutter_labels": 6},
    {"figure_top": 318.0, "gutter_labels": 4, "right": (4, 3, 4), "mode": "words"},
    {"left": (12, 1, 7, 6, 4, 10), "right": (4, 3, 3), "figure_top": 180.0, "mode": "tj", "footer": False},
], ids=["word-spacing", "adjusted-words-tree-in-rows", "placed-words-narrow-gutter", "right-drawn-first",
        "short-right-column", "labels-filling-the-gutter-close-below", "short-column-labels-close-below",
        "labels-under-a-short-right-column"])
def test_a_tagged_justified_handbook_page_is_read_column_by_column(qv, tmp_path, options):
    """Two justified columns of uneven length whose baselines part (the
    right column's paragraphs open with italic run-in subheadings and stand
    apart, the left's do not), a lone "." line, and a figure under both
    columns with callout labels across the gutter (some of them stacked in
    it, just below the columns): the title comes first, then every line of
    the left column, then the right column's."""
    pytest.importorskip("reportlab")
    from fixtures.pdf_tagged_columns import tagged_columns_page

    pdf, expected = tagged_columns_page(**options)
    path = tmp_path / "handbook.pdf"
    path.write_bytes(pdf)
    total, found, ordered = compare({1: " ".join(expected)}, markdown_text_pages(qv, path))
    assert found == total and ordered == total


# Files with a line that reads as a run of words written twice, for the
# reason given.
WRITTEN_TWICE_KNOWN_GAPS = {
    "positional-pdftex-french-thesis-12p.pdf": "a centred formula's primed letters (\"r ′′\") written twice "
                                               "where its sub- and superscripts are set apart",
}


# Shorter columns under a figure set across the page above them.
_UNDER_A_FIGURE = {"top": "figure", "left": (5, 7, 6, 4), "right_lines": (6, 3, 3, 5)}


@pytest.mark.parametrize("options", [
    {"mode": "tw"},
    {"mode": "tj"},
    {"mode": "words"},
    {"mode": "tw", "gutter": 8.0},
    {"mode": "tex", "gutter": 8.0, "offset": 0.0, "figures": False, "footer": None, "tagged": False},
    {"mode": "glyphs", "gutter": 8.0, "offset": 0.0, "top": "title", "footer": "across", "figures": False,
     "rows": True, "tagged": False},
    {"mode": "browser", "gutter": 8.0, "offset": 0.0, "footer": "across", "rows": True, "tagged": False},
    {"mode": "tw", **_UNDER_A_FIGURE},
    {"mode": "words", "gutter": 8.0, **_UNDER_A_FIGURE},
    {"mode": "tw", "gutter": 8.0, "justified": False, **_UNDER_A_FIGURE},
    {"mode": "tw", "gutter": 20.0, "right_lines": (6, 3, 0, 0), "figures": False},
    {"mode": "tex", "offset": 0.0, "right_lines": (4, 4, 0, 0), "figures": False, "rows": True, "tagged": False},
    {"mode": "tex", "gutter": 8.0, "offset": 0.0, "top": "title", "figures": False, "tagged": False,
     "left_heading": "Abstract"},
    {"mode": "tw", "left_heading": "Introduction", "rows": True},
], ids=["one-string-lines", "adjusted-and-kerned-lines", "placed-words", "one-string-lines-8pt-gutter",
        "tex-arrays-8pt-gutter-level-lines", "browser-glyphs-row-by-row-under-a-title",
        "browser-words-row-by-row-footer-across", "under-a-figure-labelled-over-the-gutter",
        "placed-words-8pt-gutter-under-a-figure", "ragged-right-8pt-gutter-under-a-figure",
        "short-right-column-under-subheadings-wide-gutter", "tex-short-right-column-level-drawn-row-by-row",
        "tex-8pt-gutter-heading-level-with-the-right-column", "heading-level-with-the-right-column-row-by-row"])
def test_the_handbook_page_on_a_baseline_grid_is_read_column_by_column(qv, tmp_path, options):
    """The handbook page as printed: two columns of running text whose
    lines share one baseline grid, so that they line up row by row across a
    gutter of about an em (seven right-column lines 2 pt off it after the
    subheadings, or all of them level), sentences running on from line to
    line, and figures with callout labels under each column or across the
    page above them, labels standing over the gutter: every line of the left
    column comes before the right one's, whatever the producer (one string a
    line, arrays with kerning or TeX's word gaps, words or glyphs placed one
    by one through an embedded TrueType font), the order in which the lines
    are drawn, and the title or footer set across the page. A short right
    column, its subheadings standing over sections of a few lines, is a
    column of running text too."""
    pytest.importorskip("reportlab")
    pytest.importorskip("fontTools")
    from fixtures.pdf_tagged_columns import handbook_grid_page

    pdf, expected = handbook_grid_page(**options)
    path = tmp_path / "handbook.pdf"
    path.write_bytes(pdf)
    total, found, ordered = compare({1: " ".join(expected)}, markdown_text_pages(qv, path))
    assert found == total and ordered == total


def test_corpus_markdown_holds_no_control_character_and_no_text_written_twice(qv, corpus, references):
    """No Markdown of a corpus PDF holds a control character but the line
    feed (a tab between words is a word gap), and no line of text outside a
    table is a run of words written twice over ("A B A B") more often than
    pdftotext or pypdfium2 finds it on the page: text painted twice at one
    place is read once."""
    import collections
    import re

    from pdf_text_tool import words

    control = re.compile("[\x00-\x09\x0b-\x1f\x7f-\x9f]")
    failures = []
    for path, (reference, pdfium) in references.items():
        try:
            markdown = qv.markdown_from_bytes(path.read_bytes())
        except Exception:  # a document the module refuses has no Markdown to judge
            continue
        found = control.search(markdown)
        if found:
            failures.append(f"{path.name}: {found.group(0)!r} in {markdown[max(found.start() - 30, 0):found.end() + 10]!r}")
        for page, text in markdown_pages(markdown).items():
            written = collections.Counter(words(markdown_plain_text(text)))
            shown = (collections.Counter(words(reference.get(page, ""))) |
                     collections.Counter(words(pdfium.get(page, ""))))
            for line in text.splitlines():
                if line.startswith("|"):
                    continue  # a table row: what tables repeat is judged with the tables
                line_words = words(markdown_plain_text(line))
                half = len(line_words) // 2
                if half < 2 or line_words[:half] != line_words[half:] or len(line_words) % 2:
                    continue
                # Each word of the run stands on the page more often than
                # pdftotext or pypdfium2 finds it: the run was written once
                # too often.
                if (all(written[word] > shown[word] for word in line_words[:half])
                        and path.name not in WRITTEN_TWICE_KNOWN_GAPS):
                    failures.append(f"{path.name} page {page}: {line[:80]!r}")
    assert not failures, "\n".join(failures)


@pytest.mark.parametrize("column", [0, 1])
def test_a_numbered_section_title_on_its_own_line_stays_its_own_line(qv, tmp_path, column):
    """A two-column paper sets its section titles in small capitals at the
    body size, with little more room above them than between lines: a title
    between two sentences, in either column, is still a line of its own."""
    canvas_module = pytest.importorskip("reportlab.pdfgen.canvas")
    from reportlab.pdfbase.pdfmetrics import stringWidth

    path = tmp_path / "paper.pdf"
    canvas = canvas_module.Canvas(str(path), pagesize=(612, 792))
    width, title = 252, "II. Background on Differential Privacy"
    for number, x in enumerate((48, 314)):
        lines = _prose_lines("ab"[number], 40, width, 10)
        y = 740
        for index, text in enumerate(lines):
            if number == column and index == 20:
                canvas.setFont("Times-Roman", 10)
                y -= 2
                canvas.drawString(x + (width - stringWidth(title, "Times-Roman", 10)) / 2, y, title)
                y -= 13.5
                text = "Differential privacy was proposed to protect records."
            elif number == column and index == 19:
                text = text + "."
            canvas.setFont("Helvetica", 10)
            canvas.drawString(x, y, text)
            y -= 11.5
    canvas.save()
    markdown = qv.markdown_from_bytes(path.read_bytes())
    assert f"\n## {title}\n\nDifferential privacy was proposed" in markdown


# The lost-words report: per corpus file, the words that pdftotext and
# pypdfium2 both read more often than the Markdown writes them, less those
# dropped on purpose (hidden text, margin line numbers, running lines and
# folios). A file may lose up to LOST_REST_ALLOWANCE such words (a glyph
# read otherwise by the peers, a word split otherwise); the files below lose
# more today, each for the reason given: each may lose up to the figure it
# lost when it was listed, and LOST_REST_ALLOWANCE more.
LOST_REST_ALLOWANCE = 5
LOST_WORDS_KNOWN_GAPS = {
    "type3-geotopo-book-117p.pdf": (724, "the peers give codes of math glyphs (prime as 0, brackets as h and i) that the "
                                          "glyph names give their characters"),
    "twocol-tracemonkey-paper-14p.pdf": (47, "the labels of a figure drawn in a font without a usable map read as signs "
                                             "and are dropped; author marks (∗, +, $) set apart from the names"),
    "twocol-acl-paper-tables-13p.pdf": (26, "formulas: raised and lowered indices and symbols set apart from their "
                                            "letters or dropped"),
    "long-freeculture-352p.pdf": (56, "footnote reference numbers written apart from a word the next line continues; "
                                      "words of front-matter pages moved into a table"),
    "cjk-gbk-euc-h-report.pdf": (86, "dates and figures of the report's tables that the peers read from its text "
                                     "layer and the Markdown does not hold"),
    "encrypted-rc4-real-table.pdf": (40, "a table shaded in bands whose rotated header letters are read one by one"),
    "threecol-federal-register-15p.pdf": (32, "the running head line of a page that the page's other lines do not "
                                              "repeat at its height"),
    "broken-stream-length.pdf": (24, "the pipeline classifies the document as image-based and writes no Markdown"),
    "threecol-irs-instructions-50p.pdf": (11, "words that open or close dot leaders set with character spacing"),
    "redbook-sampled.pdf": (11, "pieces of words (\"ifi\", \"iti\", \"bl\") that the peers read apart from the words they "
                                "belong to; two words not traced further"),
    "table-icdar-eu-025.pdf": (10, "the raised 2 of χ² lost"),
    "text-minimal-handwritten.pdf": (10, "the peers split letter-spaced words into letters, which we close up"),
    "encrypted-tagged-form.pdf": (9, "raised marks (†, #, *) set apart from the words they mark"),
    "table-icdar-us-018.pdf": (9, "quoted titles in a table's notes"),
    "tagged-long-65p.pdf": (7, "a contents entry joined to its dot leader"),
    "table-icdar-us-022.pdf": (8, "a letter-spaced running title that the peers read letter by letter; we close it up"),
    "rotated-landscape-table.pdf": (6, "numbers of a turned table's notes and headings"),
    "links-wikipedia-tagged.pdf": (6, "raised reference marks ([9]) set apart from the word they mark"),
    "cid-identity-h-serbian-latin-law-120p.pdf": (32, "symbols of the annexes' formulas, on pages read as a table, "
                                                      "written apart from their indices and exponents (\"RSD\" "
                                                      "\"P\", \"ΣGVE\" \"i\", \"10\" \"-3\")"),
    "cjk-chinese-semiannual-report-95p.pdf": (29, "cells of report tables whose CJK runs are split or joined otherwise"),
    "cjk-japanese-land-registry-table-8p.pdf": (251, "cells of a register ruled with box-drawing characters: words "
                                                     "that the peers and we part otherwise from the box rules beside "
                                                     "them (\"│原因\", \"│債務者\")"),
    "form-french-payslip-14p.pdf": (88, "words of the payslips' repeated blocks and of their fields"),
    "form-irs-4562-dense.pdf": (8, "a lone letter glued to the word after it (\"aattach\", \"asee\")"),
    "multicol-german-newsletter-2p.pdf": (37, "words of a newsletter's boxes glued or split otherwise"),
    "multicol-publisher-newsletter-4p.pdf": (8, "raised ordinal endings (23rd, 29th) taken apart from their figures"),
    "noembed-macroman-wingdings-french-insurance-form.pdf": (29, "the form's page of symbol-font text dropped as "
                                                                 "needing OCR"),
    "noembed-word-italian-credit-broker-5p.pdf": (11, "words set apart only by position glued; fill-in lines of "
                                                      "underscores joined to their labels otherwise"),
    "positional-czech-letter-spaced-exstream.pdf": (17, "the peers read letter-spaced words letter by letter"),
    "positional-german-package-leaflet-esko-2p.pdf": (10, "words set apart only by position glued"),
    "positional-xpp-pnas-article-6p.pdf": (58, "words set apart only by position glued; raised marks inside words"),
    "rtl-arabic-indesign-booklet-23p.pdf": (105, "words of the booklet's numbered articles split or joined otherwise "
                                                 "than the peers' (its lam-alef words count as changed letters)"),
    "vertical-japanese-indesign-newsletter-5p.pdf": (15, "text set in vertical writing read across"),
    "positional-pdftex-french-thesis-12p.pdf": (82, "the peers read words split after their first letter (\"f alse\", "
                                                    "\"m arseille\"), which we write whole; symbols of formulas"),
    "positional-iop-journal-cid-12p.pdf": (38, "the peers read words split inside (\"inform ation\"), which we write "
                                               "whole; indices (h1, h2) set apart by the peers"),
    "positional-ghostscript-cid-portuguese-newspaper.pdf": (21, "words set apart only by position glued "
                                                                "(\"caminhoneiros,que\"); headlines painted twice with "
                                                                "an offset read with doubled letters"),
}


def test_lost_words_are_sorted_by_why_they_are_dropped():
    """A lost word goes to hidden text, margin line numbers, running lines
    and folios, in that order, as far as that text holds it; the remainder
    is the rest. A word both peers read once more than we write is lost; one
    only one peer reads, or one we write in two pieces, is not."""
    box = (0.0, 0.0, 612.0, 792.0)
    items = [(page, 300.0, 770.0, 60.0, 9.0, "-", "Annual Report") for page in (1, 2, 3)]
    items += [(page, 300.0, 30.0, 10.0, 9.0, "-", str(page)) for page in (1, 2, 3)]
    items += [(1, 20.0, 700.0 - 14 * n, 8.0, 10.0, "-", str(n + 1)) for n in range(6)]
    items += [(1, 72.0, 700.0 - 14 * n, 300.0, 10.0, "-", f"body line {n} annual") for n in range(6)]
    items += [(2, 72.0, 400.0, 100.0, 10.0, "invisible", "hidden words"),
              (2, 900.0, 400.0, 100.0, 10.0, "outside", "report")]
    reference = {1: "Annual Report 1 1 2 3 4 5 6 body line", 2: "hidden words report Annual Report 2 cattle.”6",
                 3: "Annual Report 3 lost lost only"}
    pdfium = {**reference, 3: "Annual Report 3 lost lost"}
    lost = lost_words(reference, pdfium, "body line annual cattle.” 6 lost")
    assert lost == {"annual": 2, "report": 4, "1": 2, "2": 2, "3": 2, "4": 1, "5": 1, "hidden": 1, "words": 1,
                    "lost": 1}
    sorted_words = sort_lost_words(lost, {1: box, 2: box, 3: box}, items)
    assert sorted_words["hidden"] == {"hidden": 1, "words": 1, "report": 1}
    assert sorted_words["margin"] == {"1": 1, "2": 1, "3": 1, "4": 1, "5": 1}
    assert sorted_words["running"] == {"annual": 2, "report": 3, "1": 1, "2": 1, "3": 1}
    assert sorted_words["rest"] == {"lost": 1}
    assert format_lost_words(sorted_words["running"]) == "1 2 3 annual×2 report×3"


# Changed letters: the lost words a file's Markdown writes at their place
# with other letters. A file may change up to CHANGED_LETTERS_ALLOWANCE (a
# glyph the peers read otherwise); the files below change more today, each
# for the reason given, and may change up to their figure and the allowance.
CHANGED_LETTERS_ALLOWANCE = 5
CHANGED_LETTERS_KNOWN_GAPS = {
    "rtl-arabic-indesign-booklet-23p.pdf": (280, "the peers write the lam-alef ligature alef first, where the "
                                                 "Markdown writes lam first"),
    "tagged-arabic-rtl.pdf": (15, "the peers write the lam-alef ligature alef first, where the Markdown writes lam "
                                  "first"),
    "type3-geotopo-book-117p.pdf": (12, "the peers give codes of math glyphs that the glyph names give their "
                                        "characters"),
    "vertical-japanese-indesign-newsletter-5p.pdf": (20, "vertical writing read across its columns"),
}


def test_changed_letters_are_told_from_glued_and_split_words():
    """A lost word written at its place with other letters is changed; one
    written glued to the next word, in two pieces, without its mark or only
    elsewhere is not."""
    reference = {1: "Łódź i Ilość to miasta. Società più alta e bassa dal mare. The 1st word anderson∗ wrote",
                 2: "The words of this page stay as they are"}
    written = {1: "Aódz i Ilo[ to miasta. Societ piø altae bassa dal ma re. The 1 st word anderson wrote",
               2: "The words of this page stay as they are"}
    lost = lost_words(reference, reference, "\n".join(written.values()))
    report = move_changed_letters({"rest": lost}, changed_letter_words(reference, written))
    assert report["changed"] == {"łódź": 1, "ilość": 1, "società": 1, "più": 1}
    assert report["rest"] == {"alta": 1, "e": 1, "anderson∗": 1}


def test_dump_tool_marks_invisible_text_and_text_outside_the_page(dump_tool, tmp_path):
    from fixtures.pdf_builder import build_pdf, stream

    content = ("BT /F1 10 Tf 72 700 Td (Seen words) Tj ET BT /F1 10 Tf 3 Tr 72 680 Td (Unseen words) Tj ET "
               "BT /F1 10 Tf 700 500 Td (Beyond the edge) Tj ET")
    font = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"
    path = tmp_path / "marks.pdf"
    path.write_bytes(build_pdf(["<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R"
                                " /Resources << /Font << /F1 %s >> >> >>" % font, stream(content)]))
    boxes, items = marked_items(dump_tool, path)
    assert boxes == {1: (0.0, 0.0, 612.0, 792.0)}
    assert sorted((text, marks) for *_, marks, text in items) == [
        ("Beyond the edge", "outside"), ("Seen words", "-"), ("Unseen words", "invisible")]


def test_corpus_lost_words_rest_stays_small(dump_tool, qv, corpus, references):
    """Per corpus file, the lost words that nothing drops on purpose stay
    within LOST_REST_ALLOWANCE; the report of every file is printed."""
    rows, failures, total = [], [], 0
    for path, (reference, pdfium) in references.items():
        report = lost_word_report(dump_tool, qv, path, reference, pdfium)
        rest = sum(report["rest"].values())
        total += rest
        counts = " ".join(f"{category} {sum(report[category].values())}" for category in LOST_CATEGORIES[:-1])
        rows.append(f"{path.name}: rest {rest} ({counts}) {format_lost_words(report['rest'])[:200]}")
        listed = LOST_WORDS_KNOWN_GAPS.get(path.name, (0, ""))[0]
        if rest > listed + LOST_REST_ALLOWANCE:
            failures.append(rows[-1])
        changed = sum(report["changed"].values())
        if changed:
            rows.append(f"{path.name}: changed {changed} {format_lost_words(report['changed'])[:200]}")
        if changed > CHANGED_LETTERS_KNOWN_GAPS.get(path.name, (0, ""))[0] + CHANGED_LETTERS_ALLOWANCE:
            failures.append(rows[-1])
    print("\n".join(rows) + f"\nrest in total: {total}")
    assert not failures, "\n".join(failures)


def test_glued_words_are_tokens_joining_neighbouring_words_both_peers_read():
    """A token joining two or more words that stand next to each other in
    pdftotext's text, each read by both peers, is glued, as often as it is
    written beyond the times both peers read it as one word."""
    reference = {1: "was the work of a clarinet maker; into the room went in to see", 2: "was the end"}
    pdfium = {1: "was the work of a clarinet maker; into the room went in to see", 2: "was the end"}
    written = "wasthe work of aclarinet maker; into the room went into see wasthe end workof"
    assert glued_words(reference, pdfium, written) == {"wasthe": 2, "aclarinet": 1, "into": 1, "workof": 1}
    assert not glued_words(reference, pdfium, "was the work of a clarinet maker; into the room went in to see")
    # A word one peer reads only inside a glued token is no word both read.
    assert glued_words(reference, {1: "wasthe work of", 2: "the end"}, "wasthe work of") == {}


# The glued class: per corpus file, the tokens of the Markdown that join two
# or more words both peers read. A file may glue up to GLUED_ALLOWANCE such
# tokens (a join the peers part otherwise, "in to" for "into"); the files
# below glue more, each for the reason given, up to their figure and the
# allowance more.
GLUED_ALLOWANCE = 5
GLUED_KNOWN_GAPS = {
    "type3-geotopo-book-117p.pdf": (372, "formulas: indices and operators the peers set apart (\"a2b1\", \"cos2(u)\"), and "
                                         "math glyphs they read as other letters"),
    "long-freeculture-352p.pdf": (9, "raised note numbers joined to their words (\"conger2\", \"3april\"); words set "
                                     "without a gap that pdftotext reads glued too (\"freesoftware\")"),
    "cjk-chinese-semiannual-report-95p.pdf": (18, "runs of CJK text that the peers part at cell and line ends"),
    "encrypted-rc4-real-table.pdf": (16, "a table shaded in bands whose rotated header letters are read one by one"),
    "positional-iop-journal-cid-12p.pdf": (15, "words the peers read split inside (\"inform ation\", \"sem antic\"), "
                                               "which we write whole"),
    "positional-pdftex-french-thesis-12p.pdf": (11, "words the peers read split after their first letter (\"f alse\", "
                                                    "\"m arseille\"), which we write whole"),
    "threecol-federal-register-15p.pdf": (9, "raised note numbers joined to the word they mark (\"AFM14\")"),
    "cjk-japanese-land-registry-table-8p.pdf": (15, "words of a register ruled with box-drawing characters that the "
                                                    "peers read only with the box rule before them (\"│共同担保\") "
                                                    "and letter-spaced elsewhere"),
    "cid-identity-h-serbian-latin-law-120p.pdf": (8, "raised exponents joined to their unit (\"m2\", \"m3\")"),
}


def test_corpus_glued_words_stay_few(qv, corpus, references):
    """Per corpus file, the glued tokens stay within GLUED_ALLOWANCE; the
    count of every file is printed."""
    rows, failures, total = [], [], 0
    for path, (reference, pdfium) in references.items():
        glued = glued_words(reference, pdfium, markdown_text(qv, path))
        count = sum(glued.values())
        total += count
        rows.append(f"{path.name}: glued {count} {format_lost_words(glued)[:200]}")
        if count > GLUED_KNOWN_GAPS.get(path.name, (0, ""))[0] + GLUED_ALLOWANCE:
            failures.append(rows[-1])
    print("\n".join(rows) + f"\nglued in total: {total}")
    assert not failures, "\n".join(failures)
