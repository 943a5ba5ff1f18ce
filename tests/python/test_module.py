"""The module's registration: names, order, signatures and identity."""
import importlib
import inspect
import sys

import pytest

EXPECTED = [
    ("detect_format", "(content)"),
    ("inspect_pdf_json", "(content)"),
    ("inspect_pdf_fonts_json", "(content)"),
    ("extract_ir_json", "(content, format=None)"),
    ("docling_from_bytes", "(content, format=None)"),
    ("create_document_from_markdown", "(markdown, format)"),
    ("apply_ooxml_patch_json", "(content, patch_json)"),
    ("_patch_docx_json", "(content, patch_json)"),
    ("_patch_pptx_json", "(content, patch_json)"),
    ("_patch_xlsx_json", "(content, patch_json)"),
    ("_patch_docx_json_with_report", "(content, patch_json)"),
    ("_patch_pptx_json_with_report", "(content, patch_json)"),
    ("_patch_xlsx_json_with_report", "(content, patch_json)"),
    ("_patch_docx_batch_json", "(contents, patch_json, workers=None)"),
    ("_patch_pptx_batch_json", "(contents, patch_json, workers=None)"),
    ("_patch_xlsx_batch_json", "(contents, patch_json, workers=None)"),
    ("_patch_docx_batch_json_with_report", "(contents, patch_json, workers=None)"),
    ("_patch_pptx_batch_json_with_report", "(contents, patch_json, workers=None)"),
    ("_patch_xlsx_batch_json_with_report", "(contents, patch_json, workers=None)"),
    ("markdown_from_bytes", "(content, format=None, **render_settings)"),
    ("markdown_from_bytes_batch", "(contents, format=None, workers=None, **render_settings)"),
    ("extract_sheet_names", "(content)"),
    (
        "extract_tables_ir_json",
        "(content, style_aware_values=False, streaming_rows=False, include_document_properties=False)",
    ),
    ("extract_csv_tables_ir_json", "(content, delimiter=',', include_document_properties=False)"),
]


def test_all_lists_the_functions_in_registration_order(qv):
    assert qv.__all__ == [name for name, _ in EXPECTED]


@pytest.mark.parametrize("name,signature", EXPECTED)
def test_signature_and_docstring(qv, name, signature):
    function = getattr(qv, name)
    assert str(inspect.signature(function)) == signature
    assert function.__module__ == "_quorvane"
    assert not function.__doc__  # the docstring holds only the text signature


def test_module_has_no_other_attributes(qv):
    own = {name for name in dir(qv) if not name.startswith("__")}
    assert own == {name for name, _ in EXPECTED}
    assert qv.__doc__ == ""


def test_importing_again_gives_the_same_module(qv):
    again = importlib.import_module("_quorvane")
    assert again is qv
    del sys.modules["_quorvane"]
    try:
        reimported = importlib.import_module("_quorvane")
        assert reimported is qv
    finally:
        sys.modules["_quorvane"] = qv


def test_second_interpreter_is_refused(qv):
    interpreters = pytest.importorskip("_xxsubinterpreters")
    interp = interpreters.create()
    try:
        with pytest.raises(Exception) as failure:
            interpreters.run_string(interp, "import _quorvane")
        assert "ImportError" in repr(failure.value) or "interpreter" in str(failure.value)
    finally:
        interpreters.destroy(interp)
