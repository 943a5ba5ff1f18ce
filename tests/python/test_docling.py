"""Docling documents of office files, checked by docling-core itself."""
import json

import pytest

from conftest import CORPUS, corpus_files
from fixtures.render_workbooks import workbook

docling = pytest.importorskip("docling_core.types.doc")

FORMAT_MESSAGE = "format must be one of: .docx, .xlsx, .csv, .pptx, .pdf"


def office_corpus():
    files = [(path, None) for kind in ("docx", "pptx", "xlsx") for path in corpus_files(kind)]
    files += [(path, None) for path in sorted(CORPUS.glob("xlsx/*.xlsm"))]
    files += [(path, "csv") for path in corpus_files("csv")]
    return files


def is_utf8(content):
    try:
        content.decode("utf-8")
    except UnicodeDecodeError:
        return False
    return True


def assert_contained(ours, theirs, where="$"):
    """Every member we wrote is in docling-core's dump with the same value."""
    if isinstance(ours, dict):
        assert isinstance(theirs, dict), where
        for key, value in ours.items():
            assert key in theirs, f"{where}.{key}"
            assert_contained(value, theirs[key], f"{where}.{key}")
    elif isinstance(ours, list):
        assert isinstance(theirs, list) and len(ours) == len(theirs), where
        for i, (a, b) in enumerate(zip(ours, theirs)):
            assert_contained(a, b, f"{where}[{i}]")
    else:
        assert ours == theirs, where


def validate(text):
    document = docling.DoclingDocument.model_validate_json(text)
    assert_contained(json.loads(text), document.model_dump(mode="json", by_alias=True))
    return document


@pytest.mark.parametrize("path,format", office_corpus(), ids=lambda v: getattr(v, "name", str(v)))
def test_corpus_documents_validate_and_redump_the_same(qv, path, format):
    content = path.read_bytes()
    if format == "csv" and not is_utf8(content):
        with pytest.raises(ValueError, match="^CSV parse error: "):
            qv.docling_from_bytes(content, format)
        return
    text = qv.docling_from_bytes(content, format)
    assert text.startswith('{"schema_name":"DoclingDocument","version":"1.9.0","name":"')
    assert "\n" not in text
    validate(text)


def test_csv_is_read_as_one_sheet_with_its_table(qv):
    document = json.loads(qv.docling_from_bytes(b"a,b\n1,2\n", "csv"))
    assert document["name"] == "spreadsheet"
    assert [g["name"] for g in document["groups"]] == ["Sheet1"]
    cells = document["tables"][0]["data"]["table_cells"]
    assert [(c["text"], c["column_header"]) for c in cells] == [("a", True), ("b", True), ("1", False), ("2", False)]
    # The caption of the CSV table is a text placed before the table.
    assert document["groups"][0]["children"] == [{"$ref": "#/texts/0"}, {"$ref": "#/tables/0"}]


def test_workbook_gives_one_empty_group_per_sheet(qv):
    text = qv.docling_from_bytes(workbook([("First", [["1"]]), ("Second", [])]))
    document = json.loads(text)
    assert [(g["name"], g["children"]) for g in document["groups"]] == [("First", []), ("Second", [])]
    assert document["tables"] == [] and document["texts"] == []
    validate(text)


def test_presentation_pages_and_slide_groups(qv, corpus):
    paths = corpus_files("pptx")
    document = json.loads(qv.docling_from_bytes(paths[0].read_bytes()))
    slide_groups = [g for g in document["groups"] if g["parent"] == {"$ref": "#/body"}]
    assert all(g["name"].startswith("Slide ") for g in slide_groups)
    assert sorted(document["pages"]) == list(document["pages"])
    assert len(document["pages"]) == len(slide_groups)


@pytest.mark.parametrize("content,format,message", [
    (b"a,b\n", None, "ZIP error: "),
    (b"anything", "txt", FORMAT_MESSAGE),
])
def test_format_choice_errors(qv, content, format, message):
    with pytest.raises(ValueError) as failure:
        qv.docling_from_bytes(content, format)
    assert str(failure.value).startswith(message)


def test_pdf_name_takes_the_pdf_road(qv):
    with pytest.raises(ValueError) as failure:
        qv.docling_from_bytes(workbook([("S", [])]), "pdf")
    assert str(failure.value) != FORMAT_MESSAGE
