import io
import json
import zipfile

import docx
import openpyxl
import pptx
import pytest

from fixtures.patch_packages import (
    checked_changes,
    docx_with_runs,
    parts_of,
    patch_text,
    pptx_with_runs,
    scoped,
    xlsx_with_formula,
)

RUNS = [("Hel", True, False), ("lo Wor", False, True), ("ld", True, True)]


def run_styles(paragraph):
    return [(run.text, bool(run.bold), bool(run.italic)) for run in paragraph.runs]


def run_font_styles(paragraph):
    return [(run.text, bool(run.font.bold), bool(run.font.italic)) for run in paragraph.runs]


@pytest.mark.parametrize(
    "source, expected",
    [
        ("lo W", [("Hel", True, False), ("Xor", False, True), ("ld", True, True)]),
        ("llo Wo", [("HeX", True, False), ("r", False, True), ("ld", True, True)]),
        ("Hello World", [("X", True, False), ("", False, True), ("", True, True)]),
    ],
)
def test_docx_replacement_across_runs_keeps_each_runs_formatting(qv, source, expected):
    before = docx_with_runs(RUNS)
    patch = patch_text(scoped_replacements=[scoped("body", source, "X", preserve_formatting=True)])
    after = qv._patch_docx_json(before, patch)
    paragraph = docx.Document(io.BytesIO(after)).paragraphs[0]
    assert run_styles(paragraph) == expected
    assert checked_changes(before, after) == ["word/document.xml"]


def test_docx_text_is_escaped_and_title_set(qv):
    before = docx_with_runs([("Tom & Jerry", False, False)], extra_paragraphs=["cat concatenate Cat"])
    patch = patch_text(
        set_core_title="R&D <beta>",
        scoped_replacements=[
            scoped("body", "Tom & Jerry", "A<B", preserve_formatting=True),
            scoped("body", "cat", "dog", match_policy="whole_word_case_insensitive"),
        ],
    )
    report = json.loads(qv._patch_docx_json_with_report(before, patch))
    after = bytes(report["content"])
    document = docx.Document(io.BytesIO(after))
    assert [p.text for p in document.paragraphs] == ["A<B", "dog concatenate dog"]
    assert document.core_properties.title == "R&D <beta>"
    assert report["report"] == {"parts_scanned": 3, "parts_modified": 3, "replacements_applied": 4}
    assert checked_changes(before, after) == ["docProps/core.xml", "word/document.xml"]


def test_docx_raw_fallback_reaches_field_instructions_but_not_markup(qv):
    # The text stands only in a field instruction: the paragraph pass finds
    # nothing, the raw replacement does, and the body counts as scanned twice.
    plain = docx_with_runs([("plain", False, False)])
    edit = {"edits": [["word/document.xml", "<w:t>plain", "<w:instrText>PAGE</w:instrText><w:t>plain"]]}
    before = qv.apply_ooxml_patch_json(plain, json.dumps(edit))
    patch = patch_text(scoped_replacements=[scoped("body", "PAGE", "NUMPAGES", preserve_formatting=True)])
    report = json.loads(qv._patch_docx_json_with_report(before, patch))
    assert report["report"] == {"parts_scanned": 2, "parts_modified": 1, "replacements_applied": 1}
    assert b"<w:instrText>NUMPAGES</w:instrText>" in parts_of(bytes(report["content"]))["word/document.xml"]
    # Element names, attributes and references are never rewritten.
    for source in ("w:body", "preserve", "amp"):
        with pytest.raises(ValueError, match="^text not found in word/document.xml: "):
            qv._patch_docx_json(before, patch_text(scoped_replacements=[scoped("body", source, "x")]))


def test_pptx_replacement_keeps_run_formatting(qv):
    before = pptx_with_runs(RUNS)
    patch = patch_text(
        scoped_replacements=[scoped("slide_titles", "lo W", "X", preserve_formatting=True)],
        set_core_title="Deck",
    )
    after = qv._patch_pptx_json(before, patch)
    presentation = pptx.Presentation(io.BytesIO(after))
    shape = next(iter(presentation.slides[0].shapes))
    paragraph = shape.text_frame.paragraphs[0]
    assert run_font_styles(paragraph) == [("Hel", True, False), ("Xor", False, True), ("ld", True, True)]
    assert presentation.core_properties.title == "Deck"
    assert checked_changes(before, after) == ["docProps/core.xml", "ppt/slides/slide1.xml"]


@pytest.mark.parametrize(
    "new_name, reference",
    [("Data", "Data!A1:A3"), ("My Data", "'My Data'!A1:A3"), ("A1", "'A1'!A1:A3"), ("Bob's", "'Bob''s'!A1:A3")],
)
def test_xlsx_sheet_rename_updates_formulas(qv, new_name, reference):
    before = xlsx_with_formula()
    patch = patch_text(rename_sheets=[{"from": "Sheet1", "to": new_name}])
    report = json.loads(qv._patch_xlsx_json_with_report(before, patch))
    after = bytes(report["content"])
    workbook = openpyxl.load_workbook(io.BytesIO(after))
    assert workbook.sheetnames == [new_name, "Sheet2"]
    assert workbook["Sheet2"]["A1"].value == f"=SUM({reference})"
    # workbook, defined names, two worksheets scanned; workbook and one sheet changed.
    assert report["report"] == {"parts_scanned": 4, "parts_modified": 2, "replacements_applied": 2}
    assert checked_changes(before, after) == ["xl/workbook.xml", "xl/worksheets/sheet2.xml"]


@pytest.mark.parametrize(
    "new_name, message",
    [
        ("", 'invalid sheet name "": a sheet name cannot be empty'),
        ("x" * 32, "has at most 31 characters"),
        ("a:b", "cannot contain any of"),
        ("sheet2", "another sheet has this name"),
        ("\u017fheet2", "another sheet has this name"),  # long s folds to "s"
        ("\x00Sheet1", "cannot hold characters a workbook cannot store"),
        ("'Sheet", "cannot begin or end with an apostrophe"),
        ("\U0001F600" * 16, "has at most 31 characters"),  # 32 UTF-16 units
    ],
)
def test_xlsx_rename_refuses_names_a_workbook_cannot_hold(qv, new_name, message):
    patch = patch_text(rename_sheets=[["Sheet1", new_name]])
    with pytest.raises(ValueError, match=message.replace("(", r"\(")):
        qv._patch_xlsx_json(xlsx_with_formula(), patch)


def test_xlsx_rename_of_unknown_sheet_fails(qv):
    with pytest.raises(ValueError, match="^text not found in xl/workbook.xml: Nope$"):
        qv._patch_xlsx_json(xlsx_with_formula(), patch_text(rename_sheets=[["Nope", "X"]]))


def test_xlsx_cell_text_and_sheet_names(qv):
    before = xlsx_with_formula()
    patch = patch_text(
        scoped_replacements=[
            scoped("cell_text", "sales", "revenue", mode="first"),
            scoped("sheet_names", "Sheet", "Tab"),
        ]
    )
    after = qv._patch_xlsx_json(before, patch)
    workbook = openpyxl.load_workbook(io.BytesIO(after))
    assert workbook.sheetnames == ["Tab1", "Tab2"]
    assert workbook["Tab1"]["B1"].value == "Total revenue"
    assert workbook["Tab2"]["B1"].value == "revenue report"
    # A sheet-name replacement leaves formulas alone.
    assert workbook["Tab2"]["A1"].value == "=SUM(Sheet1!A1:A3)"
    # openpyxl writes strings inline, so both worksheets change.
    assert checked_changes(before, after) == ["xl/workbook.xml", "xl/worksheets/sheet1.xml", "xl/worksheets/sheet2.xml"]


def test_empty_patch_rewrites_every_part_unchanged(qv):
    before = docx_with_runs(RUNS)
    for function, document in [
        (qv._patch_docx_json, before),
        (qv._patch_pptx_json, pptx_with_runs(RUNS)),
        (qv._patch_xlsx_json, xlsx_with_formula()),
        (qv.apply_ooxml_patch_json, before),
    ]:
        for text in ("{}", "[]"):
            after = function(document, text)
            assert parts_of(after) == parts_of(document)
            with zipfile.ZipFile(io.BytesIO(after)) as archive:
                infos = archive.infolist()
            assert [i.filename for i in infos] == sorted(i.filename for i in infos)
            assert all(i.compress_type == zipfile.ZIP_DEFLATED and i.date_time == (1980, 1, 1, 0, 0, 0) for i in infos)


def test_apply_ooxml_patch_edits_raw_parts(qv):
    before = docx_with_runs([("Hello", False, False)])
    edits = {"edits": [["word/document.xml", "Hello", "<w:t>x</w:t>"], ["word/document.xml", "<w:t>x", "<w:t>Bye"]],
             "core_title": "T"}
    # Raw edits stay raw: the second edit sees the markup that the first wrote.
    after = qv.apply_ooxml_patch_json(before, json.dumps(edits))
    assert b"<w:t>Bye</w:t>" in parts_of(after)["word/document.xml"]
    assert docx.Document(io.BytesIO(after)).core_properties.title == "T"
    with pytest.raises(ValueError, match="^missing part: /word/document.xml$"):
        qv.apply_ooxml_patch_json(before, json.dumps({"edits": [["/word/document.xml", "a", "b"]]}))
    with pytest.raises(ValueError, match="^text not found in word/document.xml: $"):
        qv.apply_ooxml_patch_json(before, json.dumps({"edits": [["word/document.xml", "", "b"]]}))


def test_reading_errors_and_their_prefix(qv):
    document = docx_with_runs(RUNS)
    patch = '{"replace_body_title":{"from":"a"}}'
    with pytest.raises(ValueError) as plain:
        qv._patch_docx_json(document, patch)
    assert str(plain.value) == "json error: missing field `to` at line 1 column 34"
    with pytest.raises(ValueError) as report:
        qv._patch_docx_json_with_report(document, patch)
    assert str(report.value) == "missing field `to` at line 1 column 34"
    for function in (qv._patch_docx_batch_json, qv._patch_docx_batch_json_with_report):
        with pytest.raises(ValueError, match="^json error: EOF while parsing an object"):
            function([], "{")
    with pytest.raises(ValueError, match="^json error: "):
        qv.apply_ooxml_patch_json(document, "null")


def test_failures_of_the_engine(qv):
    document = docx_with_runs(RUNS)
    with pytest.raises(ValueError, match="^text not found in : cat$"):
        qv._patch_docx_json(document, patch_text(scoped_replacements=[scoped("comments", "cat", "dog")]))
    with pytest.raises(ValueError, match="^zip error: "):
        qv._patch_docx_json(b"not a zip", "{}")
    with pytest.raises(ValueError, match="^missing part: xl/workbook.xml$"):
        qv._patch_xlsx_json(document, patch_text(rename_sheets=[["a", "b"]]))


BATCHES = [
    (lambda qv: qv._patch_docx_batch_json, lambda qv: qv._patch_docx_batch_json_with_report, docx_with_runs,
     patch_text(scoped_replacements=[scoped("body", "Hel", "J", preserve_formatting=True)])),
    (lambda qv: qv._patch_pptx_batch_json, lambda qv: qv._patch_pptx_batch_json_with_report, pptx_with_runs,
     patch_text(scoped_replacements=[scoped("slide_body", "Hel", "J")])),
]


@pytest.mark.parametrize("plain, with_report, build, patch", BATCHES)
def test_batches_give_the_same_results_in_input_order(qv, plain, with_report, build, patch):
    documents = [build([(f"Hel{i}", False, False)]) for i in range(6)]
    results = {workers: plain(qv)(documents, patch, workers) for workers in (None, 0, 1, 4)}
    assert all(result == results[1] for result in results.values())
    assert len(results[1]) == 6
    main_part = "word/document.xml" if build is docx_with_runs else "ppt/slides/slide1.xml"
    assert all(b"J%d" % i in parts_of(result)[main_part] for i, result in enumerate(results[1]))
    reports = json.loads(with_report(qv)([bytearray(d) for d in documents], patch, workers=4))
    assert [bytes(r["content"]) for r in reports] == results[1]
    assert plain(qv)([], patch) == []
    assert with_report(qv)([], patch, 3) == "[]"


def test_batch_fails_with_the_bad_documents_error(qv):
    good = xlsx_with_formula()
    patch = patch_text(rename_sheets=[["Sheet1", "Data"]])
    for workers in (1, 4):
        with pytest.raises(ValueError, match="^zip error: "):
            qv._patch_xlsx_batch_json([good, b"broken", good], patch, workers)
    with pytest.raises(OverflowError):
        qv._patch_xlsx_batch_json([good], "{", -1)
