"""Content extraction over whole documents, through the text-item dump tool
(tests/tools/pdf_text_dump.cpp): positions of a long generated document,
and the words of the corpus PDFs against pdftotext, beside pypdfium2
measured the same way."""
import pathlib
import shutil

import pytest

from conftest import corpus_files
from pdf_text_tool import build_dump_tool, compare, our_pages, pdfium_pages, pdftotext_pages

RECALL = 0.95

# Files whose reference words depend on work outside content extraction;
# they are measured and reported, not judged.
KNOWN_GAPS = {
    "broken-linearized-hints.pdf": "text of FreeText annotation appearances, which are not page content",
    "form-acroform-test.pdf": "widget appearance text; the values come as form-field items",
    "cjk-unicns-utf16-h-form.pdf": "a private-use mapping in the font's map and run order inside a word",
    "rotated-arabic-pages.pdf": "right-to-left runs stay in the visual order of the content",
    "tagged-arabic-rtl.pdf": "right-to-left runs stay in the visual order of the content",
    "table-stream-indictments.pdf": "right-to-left runs stay in the visual order of the content",
    "text-minimal-handwritten.pdf": "the reference splits letter-spaced words into letters, which we close up",
    "type3-geotopo-book-117p.pdf": "the reference shows codes of math glyphs (prime as 0, angle brackets as h and i) "
                                   "that the glyph names give their characters, and words run together across "
                                   "kerns after empty strings",
    "table-ruled-two-tables-chinese.pdf": "runs of one CJK word split differently into words",
}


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


@pytest.mark.skipif(shutil.which("pdftotext") is None, reason="pdftotext is not installed")
def test_corpus_words_against_pdftotext(dump_tool, corpus):
    """Per file: our recall and order of pdftotext's words must reach 95% and
    85% where pypdfium2's do, and elsewhere be no worse than pypdfium2's
    (with a small allowance for word splitting). Order is reported, not
    judged: the items come line by line down the page, and reading order
    across columns belongs to the layout stage."""
    pytest.importorskip("pypdfium2")
    rows, failures = [], []
    for path in corpus_files("pdf"):
        reference = pdftotext_pages(path)
        pages, error = our_pages(dump_tool, path)
        ours = {page: " ".join(texts) for page, texts in pages.items()}
        try:
            pdfium = pdfium_pages(path)
        except Exception:  # a document pdfium cannot open counts as no text
            pdfium = {}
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
