"""The bytes-to-Markdown road: format choice and the readers. Every corpus
file is converted in both profiles in the corpus sweep (test_corpus_sweep.py)."""
import pytest

from conftest import corpus_files
from fixtures.render_workbooks import workbook

FORMAT_MESSAGE = "format must be one of: .docx, .xlsx, .csv, .pptx, .pdf"


def test_unknown_format_name_fails_before_reading(qv):
    with pytest.raises(ValueError) as failure:
        qv.markdown_from_bytes(workbook([("S", [])]), format="txt")
    assert str(failure.value) == FORMAT_MESSAGE


@pytest.mark.parametrize("name", ["PDF", ".pdf", " pdf "])
def test_pdf_name_selects_the_pdf_road_whatever_the_content(qv, name):
    with pytest.raises(ValueError) as failure:
        qv.markdown_from_bytes(workbook([("S", [])]), format=name)
    assert "Sheet" not in str(failure.value)
    assert str(failure.value) != FORMAT_MESSAGE


def test_csv_needs_its_format_name(qv):
    with pytest.raises(ValueError) as failure:
        qv.markdown_from_bytes(b"a,b\n1,2\n")
    assert str(failure.value).startswith("ZIP error: ")
    assert qv.markdown_from_bytes(b"a,b\n1,=B1\n", "csv", include_frontmatter=False) == (
        "## Sheet: Sheet1\n\n### Table 1 (rows 1\u20132, cols A\u2013B)\n| a | b |\n| --- | --- |\n| 1 | =B1 |\n\n"
        "B2=`=B1`\n\n")


def test_csv_properties_and_marker(qv):
    text = qv.markdown_from_bytes(b"x\n", ".CSV", include_document_properties=True)
    assert text.startswith("<!-- quorvane: kind=xlsx profile=compact ")
    assert "properties: delimiter=,; source_format=csv\n\n## Sheet: Sheet1" in text


def test_csv_reader_error_text_passes_unchanged(qv):
    with pytest.raises(ValueError) as failure:
        qv.markdown_from_bytes(b"\xff\xfe,x\n", "csv")
    assert str(failure.value).startswith("CSV parse error: CSV parse error: record 0 (line 1, field: 0, byte: 0)")


def test_style_error_comes_before_the_format_error(qv):
    with pytest.raises(ValueError) as failure:
        qv.markdown_from_bytes(b"", format="txt", markdown_style="x")
    assert str(failure.value) == "markdown_style must be one of: compact, human"


def test_word_processing_headers_and_footers_switch(qv, corpus):
    content = (corpus / "docx" / "header-footer-first-page.docx").read_bytes()
    with_parts = qv.markdown_from_bytes(content)
    without = qv.markdown_from_bytes(content, include_headers_footers=False)
    assert "## Section: header" in with_parts
    assert "## Section: header" not in without and "## Section: footer" not in without
    assert "## Section: body" in without


# The large workbooks are left out only to keep the suite quick.
@pytest.mark.parametrize("path", [p for kind in ("docx", "pptx", "xlsx") for p in corpus_files(kind)
                                  if p.stat().st_size < 500_000], ids=lambda p: p.name)
def test_rendered_markdown_reads_back(qv, path):
    kind = path.suffix[1:]
    for style in ("compact", "human"):
        markdown = qv.markdown_from_bytes(path.read_bytes(), markdown_style=style)
        assert qv.create_document_from_markdown(markdown, kind)[:2] == b"PK"
