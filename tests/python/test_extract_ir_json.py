"""extract_ir_json: the format chosen by name or from the content, and the
errors of that choice."""
import json

import pytest

from fixtures.ooxml_packages import a_p, docx, p_shape, p_slide, pptx, w_p, zip_package
from fixtures.render_workbooks import Formula, workbook

UNKNOWN_FORMAT = "format must be one of: .docx, .xlsx, .csv, .pptx, .pdf"


@pytest.fixture(scope="module")
def documents():
    return {
        "docx": docx(w_p("word text")),
        "pptx": pptx(p_slide(p_shape(a_p("slide text")))),
    }


@pytest.mark.parametrize("content_kind,name,kind", [
    ("docx", None, "Docx"),  # sniffed from the content
    ("pptx", None, "Pptx"),
    ("docx", "docx", "Docx"),
    ("docx", " .DOCX ", "Docx"),
    ("pptx", "\u00a0Pptx\t", "Pptx"),
    ("pptx", ".pptx", "Pptx"),
])
def test_format_by_name_or_content(qv, documents, content_kind, name, kind):
    ir = json.loads(qv.extract_ir_json(documents[content_kind], format=name))
    assert ir["kind"] == kind
    assert ("word text" if kind == "Docx" else "slide text") in json.dumps(ir)


def test_name_wins_over_content(qv, documents):
    # A presentation read as a word-processing package has no story parts.
    ir = json.loads(qv.extract_ir_json(documents["pptx"], format="docx"))
    assert ir["kind"] == "Docx" and ir["sections"] == []


def test_presentation_reader_on_a_word_package_names_the_missing_part(qv, documents):
    with pytest.raises(ValueError, match=r"^Missing required part: ppt/presentation.xml$"):
        qv.extract_ir_json(documents["docx"], format="pptx")


@pytest.mark.parametrize("name", ["txt", "doc", "..docx", "docx.", "", "d o c x"])
def test_unknown_format_name_fails_before_reading(qv, name):
    with pytest.raises(ValueError) as info:
        qv.extract_ir_json(b"not even a package", format=name)
    assert str(info.value) == UNKNOWN_FORMAT


@pytest.mark.parametrize("content,message", [
    (b"a,b\n1,2\n", r"^ZIP error: "),
    (b"", r"^ZIP error: "),
    (zip_package({"other.xml": "<x/>"}),
     r"^Could not detect format from file content \(supported: \.docx, \.xlsx, \.csv, \.pptx, \.pdf; "
     r"csv requires explicit format\)$"),
], ids=["csv text", "empty", "zip of no known format"])
def test_sniffing_failures(qv, content, message):
    with pytest.raises(ValueError, match=message):
        qv.extract_ir_json(content)


@pytest.mark.parametrize("name", ["docx", "pptx"])
def test_not_a_package_fails_with_the_archive_error(qv, name):
    with pytest.raises(ValueError, match=r"^ZIP error: "):
        qv.extract_ir_json(b"PK\x03\x04 truncated", format=name)


def test_argument_types(qv, documents):
    with pytest.raises(TypeError, match="argument 'content'"):
        qv.extract_ir_json("text, not bytes")
    with pytest.raises(TypeError, match="argument 'format'"):
        qv.extract_ir_json(documents["docx"], format=1)
    # A bytes subclass is accepted as content.
    class Sub(bytes):
        pass
    assert json.loads(qv.extract_ir_json(Sub(documents["docx"])))["kind"] == "Docx"


@pytest.mark.parametrize("name", [None, "xlsx"])
def test_workbook_is_its_tables_form(qv, name):
    # Like CSV text, a workbook gives the tables form with its defaults:
    # every sheet with its one table and its formulas.
    content = workbook([("First", [["a", 1], [Formula("A1&A1", "aa")]]), ("Empty", [])])
    ir = qv.extract_ir_json(content, format=name)
    assert ir == qv.extract_tables_ir_json(content)
    sheets = json.loads(ir)["sheets"]
    assert [(s["name"], len(s["tables"]), len(s["formulas"])) for s in sheets] == [("First", 1, 1), ("Empty", 1, 0)]
