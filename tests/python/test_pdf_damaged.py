"""Damaged PDF files keep every page that can be read: a fault in one page's
content, a banner before the header or a page of garbage text costs at most
that page, which the diagnostics list, never the whole document."""
import json
import subprocess

import pytest

from fixtures.pdf_builder import build_pdf, stream

# Three sentences a page, long enough that no page reads as short output.
GOOD_LINES = {
    1: ["First page opens the report with plain words", "and keeps going across a second line of text",
        "before a third line closes the opening page"],
    2: ["Second page carries the middle of the report", "with another line of readable sentence text",
        "and a last line that ends the middle page"],
    3: ["Third page closes the whole report politely", "with a line that thanks every patient reader",
        "and a final line that ends the document"],
}
# A line of punctuation only: more than fifty characters, none alphanumeric.
GARBAGE_LINE = ".,;:!?" * 10


def page_content(page, damage=""):
    lines = ["BT /F1 12 Tf 72 %d Td (%s) Tj ET" % (700 - 20 * i, text) for i, text in enumerate(GOOD_LINES[page])]
    return "\n".join(lines) + damage


def damaged_pdf(contents, prefix=b""):
    """Pages with the given content streams (str or bytes) over one font."""
    count = len(contents)
    kids = " ".join("%d 0 R" % (4 + 2 * i) for i in range(count))
    objects = [
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [%s] /Count %d >>" % (kids, count),
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
    ]
    for i, content in enumerate(contents):
        objects.append(
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents %d 0 R "
            "/Resources << /Font << /F1 3 0 R >> >> >>" % (5 + 2 * i)
        )
        objects.append(stream(content))
    return prefix + build_pdf(objects)


def three_pages(damage_on_two="", page_two=None):
    second = page_two if page_two is not None else page_content(2, damage_on_two)
    return damaged_pdf([page_content(1), second, page_content(3)])


# Enough garbage to outweigh the good pages: judged over the whole document,
# the document's text would read as garbage and be lost.
GARBAGE_PAGE = "\n".join("BT /F1 12 Tf 72 %d Td (%s) Tj ET" % (700 - 20 * i, GARBAGE_LINE) for i in range(12))

# Each case: the file, the lines that must come back, the lines that must
# not, and the pages the diagnostics list.
CASES = {
    "bad-byte-in-page-2-of-3": (three_pages(" } \x7f ) "), GOOD_LINES[1] + GOOD_LINES[2] + GOOD_LINES[3], [], [2]),
    "unterminated-string": (
        three_pages(page_two=page_content(2) + "\nBT /F1 12 Tf 72 600 Td (never closed Tj ET"),
        GOOD_LINES[1] + GOOD_LINES[2] + GOOD_LINES[3], ["never closed"], [2]),
    "stray-closer": (three_pages(page_two="] >> " + page_content(2)), GOOD_LINES[1] + GOOD_LINES[2] + GOOD_LINES[3],
                     [], [2]),
    "missing-EI": (three_pages("\nq BI /W 4 /H 1 /BPC 8 /CS /G ID \x01\x02\x03\x04 Q"),
                   GOOD_LINES[1] + GOOD_LINES[2] + GOOD_LINES[3], [], [2]),
    "banner-before-header": (damaged_pdf([page_content(1), page_content(2)], prefix=b"Converted by PageTool 2.1\r\n"),
                             GOOD_LINES[1] + GOOD_LINES[2], [], []),
    "garbage-page-among-good-ones": (three_pages(page_two=GARBAGE_PAGE), GOOD_LINES[1] + GOOD_LINES[3],
                                     [GARBAGE_LINE], [2]),
}
# A forced extraction writes the text layer of a page read as garbage too (still listed).
FORCED_KEEPS = {"garbage-page-among-good-ones": [GARBAGE_LINE]}


@pytest.mark.parametrize("force_extract", [False, True])
@pytest.mark.parametrize("name", list(CASES))
def test_damaged_file_keeps_its_readable_pages(qv, name, force_extract):
    data, kept, lost, listed = CASES[name]
    forced = FORCED_KEEPS.get(name, []) if force_extract else []
    lost = [line for line in lost if line not in forced]
    markdown = qv.markdown_from_bytes(data, force_extract=force_extract)
    for line in kept + forced:
        assert line in markdown
    for line in lost:
        assert line not in markdown
    ir_text = json.dumps(json.loads(qv.extract_ir_json(data)))
    for line in kept:
        assert line in ir_text
    diagnostics = json.loads(qv.inspect_pdf_json(data))
    assert diagnostics["classification"] == "TextBased"
    assert diagnostics["pages_needing_ocr"] == listed
    assert diagnostics["has_encoding_issues"] is False


@pytest.mark.parametrize("name", ["bad-byte-in-page-2-of-3", "banner-before-header"])
def test_fonts_report_of_a_repaired_or_damaged_file(qv, name):
    data, kept, _, listed = CASES[name]
    report = json.loads(qv.inspect_pdf_fonts_json(data))
    assert report["diagnostics"]["pages_needing_ocr"] == listed
    [font] = report["fonts"]
    assert font["font_name"] == "Helvetica"
    assert font["text_item_count"] >= len(kept)


def test_a_document_with_no_readable_page_fails_with_the_first_fault(qv):
    unreadable = "BT /F1 12 Tf 72 700 Td (never closed Tj (a) Tj (b) Tj ET"
    data = damaged_pdf([unreadable, "] " + unreadable])
    with pytest.raises(ValueError) as failure:
        qv.markdown_from_bytes(data)
    assert str(failure.value) == "PDF parsing error: unterminated string at content byte 23"
    # One readable page is enough for the document to open.
    assert GOOD_LINES[1][0] in qv.markdown_from_bytes(damaged_pdf([unreadable, page_content(1)]))


def test_banner_without_a_header_keeps_its_diagnosis(qv):
    data = b"Converted by PageTool 2.1\r\n" + b"no header in these words at all " * 40
    with pytest.raises(ValueError) as failure:
        qv.inspect_pdf_json(data)
    assert str(failure.value) == "Not a PDF: file appears to be plain text"


def test_a_page_of_dot_leaders_in_a_readable_document_stays(qv):
    """Pages are judged on their own only when the document's text as a
    whole reads as garbage: a table of contents, mostly dots, is kept."""
    leaders = "\n".join("BT /F1 12 Tf 72 %d Td (Chapter %d %s %d) Tj ET" % (700 - 20 * i, i, ". " * 30, 3 * i)
                        for i in range(1, 4))
    data = damaged_pdf([page_content(1), leaders, page_content(2), page_content(3)])
    markdown = qv.markdown_from_bytes(data)
    assert "Chapter 2" in markdown and GOOD_LINES[3][0] in markdown
    assert json.loads(qv.inspect_pdf_json(data))["pages_needing_ocr"] == []


def page_tree_pdf(root_kids, nodes, count):
    """Pages 1 and 2 (objects 3 and 5, drawing GOOD_LINES 1 and 2) under a
    root (object 2) listing `root_kids` and counting `count` pages; `nodes`
    are the Pages nodes from object 7 on, each a /Kids list and its /Count."""
    objects = ["<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [%s] /Count %d >>" % (root_kids, count)]
    for page in (1, 2):
        objects.append("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents %d 0 R "
                       "/Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica "
                       "/Encoding /WinAnsiEncoding >> >> >> >>" % (len(objects) + 2))
        objects.append(stream(page_content(page)))
    objects += ["<< /Type /Pages /Parent 2 0 R /Kids [%s] /Count %d >>" % node for node in nodes]
    return build_pdf(objects)


# Object 7 is an empty Pages node; 8 holds page 1; 9 holds page 2.
LEAVES = [("", 0), ("3 0 R", 1), ("5 0 R", 1)]
EMPTY_AGAIN = " ".join(["7 0 R"] * 5)
PAGE_TREES = {
    # Seven branches list one empty node five times; the eighth holds the
    # pages and the empty node four times.
    "empty-node-listed-again": ("10 0 R " * 7 + "11 0 R",
                                LEAVES + [(EMPTY_AGAIN, 0), ("8 0 R 7 0 R 7 0 R 9 0 R 7 0 R 7 0 R", 2)],
                                [1, 2]),
    # A node holding a page listed twice: its page is read twice.
    "node-listed-again": ("8 0 R 9 0 R 8 0 R", LEAVES, [1, 2, 1]),
    # A node listing its own ancestor, or itself: the loop is cut where it
    # closes and the pages after it are read.
    "loop-to-the-root": ("8 0 R 10 0 R", LEAVES + [("2 0 R 9 0 R", 1)], [1, 2]),
    "loop-to-itself": ("8 0 R 10 0 R", LEAVES + [("10 0 R 9 0 R 10 0 R", 1)], [1, 2]),
}


@pytest.mark.parametrize("name", PAGE_TREES)
def test_a_page_tree_listing_a_node_again_is_read_as_pdftotext_reads_it(qv, name, tmp_path):
    """A Pages node met again that is not its own ancestor is no loop: its
    pages are read again (none when it is empty); a real loop is cut where it
    closes. The pages come out as pdftotext lists them."""
    root_kids, nodes, expected = PAGE_TREES[name]
    data = page_tree_pdf(root_kids, nodes, len(expected))
    path = tmp_path / "tree.pdf"
    path.write_bytes(data)
    peer = subprocess.run(["pdftotext", "-enc", "UTF-8", str(path), "-"], capture_output=True, text=True).stdout
    assert [page.split("\n")[0] for page in peer.split("\f")[:-1]] == [GOOD_LINES[page][0] for page in expected]
    assert json.loads(qv.inspect_pdf_json(data))["page_count"] == len(expected)
    pages = qv.markdown_from_bytes(data).split("## Page: ")[1:]
    assert len(pages) == len(expected)
    for text, page in zip(pages, expected):
        assert all(line in text for line in GOOD_LINES[page]), (name, text)
