"""Every file of the shared corpus through every module function that applies
to it, once: nothing crashes, each call either returns a well-formed result
or raises a clean ValueError that the file explains (the reports' figures
in their form, the Docling documents validated by docling-core, the office
Markdown's tables whole), and the Markdown made from each office file turns
back into a valid package."""
import io
import json
import re
import zipfile

import pytest

from conftest import OFFICE_KINDS, corpus_documents, kind_of
from fixtures.corpus_calls import PACKAGE_KIND, calls_for, outcome
from fixtures.docling_check import validate

SEPARATOR = re.compile(r"^\|( --- \|)+$")
CELL_BORDER = re.compile(r"(?<!\\)\|")
IR_KIND = {"docx": "Docx", "xlsx": "Xlsx", "pptx": "Pptx", "csv": "Xlsx", "pdf": "Pdf"}
DETECTED = {"docx": ".docx", "xlsx": ".xlsx", "pptx": ".pptx", "csv": ".xlsx", "pdf": ".pdf"}
try:
    import docling_core  # noqa: F401  (the Docling documents are validated with it when present)
    HAVE_DOCLING = True
except ImportError:
    HAVE_DOCLING = False

# Failures that the input explains: (label, file name or "*") -> the start of
# the message (or a tuple of starts). Any other ValueError on a real file is a
# fault.
EXPECTED_ERRORS = {
    # Content detection never yields CSV: text is no ZIP archive.
    ("detect_format", "*.csv"): ("ZIP error: ", "Could not detect format"),
    # A document without the patched word.
    ("_patch_docx_json_with_report", "*"): "text not found in ",
    ("_patch_pptx_json_with_report", "*"): "text not found in ",
    ("_patch_xlsx_json_with_report", "*"): "text not found in ",
}
# Shift-JIS bytes are not UTF-8: every reader of CSV text refuses them.
for _label in ("extract_ir_json", "markdown compact", "markdown human", "docling_from_bytes",
               "extract_csv_tables_ir_json"):
    EXPECTED_ERRORS[(_label, "shift-jis-japanese.csv")] = "CSV parse error"
# A PDF file that no PDF function reads: it needs a user password.
for _label in ("extract_ir_json", "markdown compact", "markdown human", "docling_from_bytes", "inspect_pdf_json",
               "inspect_pdf_fonts_json"):
    EXPECTED_ERRORS[(_label, "encrypted-user-password-required.pdf")] = "PDF is encrypted"


def expected_error(label, path):
    for key in ((label, path.name), (label, "*" + path.suffix), (label, "*")):
        if key in EXPECTED_ERRORS:
            return EXPECTED_ERRORS[key]
    return None


def valid_package(data, kind):
    assert isinstance(data, bytes)
    with zipfile.ZipFile(io.BytesIO(data)) as archive:
        assert archive.testzip() is None
        names = archive.namelist()
    assert "[Content_Types].xml" in names
    main = {"docx": "word/document.xml", "xlsx": "xl/workbook.xml", "pptx": "ppt/presentation.xml"}[kind]
    assert main in names


def check_detect_format(result, path):
    assert result == DETECTED[kind_of(path)]


def check_ir_json(result, path):
    ir = json.loads(result)
    assert ir["kind"] == IR_KIND[kind_of(path)]
    if ir["kind"] == "Pdf":
        check_pdf_ir(ir)


def check_pdf_ir(ir):
    diagnostics = ir["pdf"]["diagnostics"]
    numbers = [page["number"] for page in ir["pdf"]["pages"]]
    if len(numbers) > 1:
        # Cut at the page markers: every page of the document once, in order.
        assert numbers[: diagnostics["page_count"]] == list(range(1, diagnostics["page_count"] + 1))
    assert ir["properties"]["core"]["page_count"] == str(diagnostics["page_count"])


def check_inspection(result, path):
    report = json.loads(result)
    diagnostics = report.get("diagnostics", report)
    assert list(diagnostics) == ["classification", "confidence", "page_count", "pages_needing_ocr",
                                 "has_encoding_issues"]
    ocr_pages = diagnostics["pages_needing_ocr"]
    assert ocr_pages == sorted(set(ocr_pages))
    assert all(1 <= page <= diagnostics["page_count"] for page in ocr_pages)


def check_pipe_tables(text):
    """Every table row stands on one line with as many cells as the separator."""
    lines = text.split("\n")
    for i, line in enumerate(lines):
        if not SEPARATOR.match(line):
            continue
        width = len(CELL_BORDER.findall(line))
        table = [lines[i - 1]]
        j = i + 1
        while j < len(lines) and lines[j].startswith("|"):
            table.append(lines[j])
            j += 1
        for row in table:
            assert row.startswith("|") and row.endswith("|"), row
            assert len(CELL_BORDER.findall(row)) == width, row


def check_markdown(profile):
    def check(result, path):
        assert isinstance(result, str)
        first_line = result.split("\n", 1)[0]
        assert first_line.startswith("<!-- quorvane: kind=") and f" profile={profile} " in first_line
        if kind_of(path) != "pdf":
            assert "\r" not in result
            check_pipe_tables(result)

    return check


def check_docling(result, path):
    assert result.startswith('{"schema_name":"DoclingDocument","version":"1.9.0","name":"')
    assert "\n" not in result
    if not HAVE_DOCLING:
        return
    if kind_of(path) == "pdf":
        from docling_core.types.doc import DoclingDocument

        DoclingDocument.model_validate_json(result)
    else:
        validate(result)


def check_sheet_names(result, path):
    assert isinstance(result, list) and all(isinstance(name, str) for name in result)


def check_tables_ir(result, path):
    tables = json.loads(result)
    assert isinstance(tables, dict)


def check_patch_report(result, path):
    output = json.loads(result)
    assert list(output) == ["content", "report"]
    assert list(output["report"]) == ["parts_scanned", "parts_modified", "replacements_applied"]
    assert output["report"]["replacements_applied"] >= 1
    valid_package(bytes(output["content"]), PACKAGE_KIND[kind_of(path)])


CHECKS = {
    "detect_format": check_detect_format,
    "extract_ir_json": check_ir_json,
    "markdown compact": check_markdown("compact"),
    "markdown human": check_markdown("human"),
    "docling_from_bytes": check_docling,
    "extract_sheet_names": check_sheet_names,
    "extract_tables_ir_json": check_tables_ir,
    "extract_tables_ir_json styled": check_tables_ir,
    "extract_csv_tables_ir_json": check_tables_ir,
    "_patch_docx_json_with_report": check_patch_report,
    "_patch_pptx_json_with_report": check_patch_report,
    "_patch_xlsx_json_with_report": check_patch_report,
    "inspect_pdf_json": check_inspection,
    "inspect_pdf_fonts_json": check_inspection,
}


def check_outcome(label, path, result):
    status, value = result
    where = f"{path.name}: {label}"
    wanted_error = expected_error(label, path)
    if status == "ok":
        CHECKS[label](value, path)
    elif status == "error":
        assert value, where + " raised an empty ValueError"
        assert wanted_error is not None and value.startswith(wanted_error), f"{where}: {value}"


@pytest.mark.parametrize("path", corpus_documents(OFFICE_KINDS + ("pdf",)), ids=lambda p: f"{kind_of(p)}/{p.name}")
def test_every_applicable_function_handles_the_file(qv, path):
    data = path.read_bytes()
    markdown = None
    for label, call in calls_for(path):
        result = outcome(call, qv, data)
        check_outcome(label, path, result)
        if label == "markdown compact" and result[0] == "ok":
            markdown = result[1]
    if markdown is not None and kind_of(path) in PACKAGE_KIND:
        kind = PACKAGE_KIND[kind_of(path)]
        created = outcome(qv.create_document_from_markdown, markdown, kind)
        assert created[0] == "ok", f"{path.name}: create_document_from_markdown: {created[1]}"
        valid_package(created[1], kind)

