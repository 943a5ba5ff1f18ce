"""Docling documents of office files, checked by docling-core itself. Every
corpus document is validated so in the corpus sweep (test_corpus_sweep.py)."""
import json

import pytest

from conftest import corpus_files
from fixtures.docling_check import validate
from fixtures.render_workbooks import Formula, workbook
from fixtures.xlsx_builder import workbook as one_sheet_workbook_of, worksheet

pytest.importorskip("docling_core.types.doc")

FORMAT_MESSAGE = "format must be one of: .docx, .xlsx, .csv, .pptx, .pdf"


def one_sheet_workbook(sheet):
    return one_sheet_workbook_of([("Sheet1", sheet)])


def test_csv_is_read_as_one_sheet_with_its_table(qv):
    document = json.loads(qv.docling_from_bytes(b"a,b\n1,2\n", "csv"))
    assert document["name"] == "spreadsheet"
    assert [g["name"] for g in document["groups"]] == ["Sheet1"]
    cells = document["tables"][0]["data"]["table_cells"]
    assert [(c["text"], c["column_header"]) for c in cells] == [("a", True), ("b", True), ("1", False), ("2", False)]
    # The caption of the CSV table is a text placed before the table.
    assert document["groups"][0]["children"] == [{"$ref": "#/texts/0"}, {"$ref": "#/tables/0"}]


def test_workbook_gives_each_sheet_its_table_and_formulas(qv):
    content = workbook([("First", [["name", "n"], ["tea", Formula("B3*2", 6)], [None, 3]]), ("Second", [])])
    text = qv.docling_from_bytes(content)
    validate(text)
    document = json.loads(text)
    # The tables are those of the tables form, caption first, then the formulas.
    tables_form = json.loads(qv.extract_tables_ir_json(content))["sheets"]
    assert [g["name"] for g in document["groups"]] == [sheet["name"] for sheet in tables_form]
    for group, table, sheet in zip(document["groups"], document["tables"], tables_form):
        [ir_table] = sheet["tables"]
        caption = document["texts"][int(group["children"][0]["$ref"].rsplit("/", 1)[1])]
        assert caption["label"] == "caption" and caption["text"] == ir_table["caption"]
        assert group["children"][1] == {"$ref": table["self_ref"]}
        cells = [c["content"][0]["inlines"][0]["Text"] for row in ir_table["rows"] for c in row]
        assert [c["text"] for c in table["data"]["table_cells"]] == cells
    assert [t["text"] for t in document["texts"] if t["label"] == "text"] == ["B2 = B3*2"]


def test_workbook_too_large_for_the_output_is_refused_before_its_table_is_built(qv):
    # 1,500,000 rows of one cell: at least 190 bytes of Docling JSON each,
    # and the text of the two cells that hold one.
    sheet = worksheet('<row r="1"><c r="A1"><v>1</v></c></row><row r="1500000"><c r="A1500000"><v>2</v></c></row>')
    content = one_sheet_workbook(sheet)
    assert len(json.loads(qv.extract_ir_json(content))["sheets"][0]["tables"][0]["rows"]) == 1_500_000
    with pytest.raises(ValueError, match=r"output too large: 285000002 bytes \(the limit is 268435456 bytes\)$"):
        qv.docling_from_bytes(content)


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
