"""Patching faults found on real and crafted workbooks and documents: sheet
names changed by a text replacement, renames in prefixed workbooks, and the
core title."""
import pytest

from conftest import CORPUS
from fixtures.patch_packages import patch_text, scoped, xlsx_with_formula


@pytest.mark.parametrize(
    "source, target, message",
    [
        ("Sheet2", "Sheet1", 'invalid sheet name "Sheet1": another sheet has this name'),
        ("Sheet", "B", 'invalid sheet name "B1": another sheet has this name'),
        ("Sheet1", "", 'invalid sheet name "": a sheet name cannot be empty'),
        ("Sheet1", "a/b?", "cannot contain any of"),
    ],
)
def test_sheet_names_scope_refuses_invalid_names(qv, source, target, message):
    # With Sheet2 first renamed "B1", Sheet1 would become a second "B1".
    before = xlsx_with_formula()
    if (source, target) == ("Sheet", "B"):
        before = qv._patch_xlsx_json(before, patch_text(rename_sheets=[["Sheet2", "B1"]]))
    with pytest.raises(ValueError, match=message.replace("?", r"\?").replace("(", r"\(")):
        qv._patch_xlsx_json(before, patch_text(scoped_replacements=[scoped("sheet_names", source, target)]))


@pytest.mark.parametrize("name", ["bigfoot-1024-sheets.xlsx", "nonstandard-part-names-cyrillic.xlsx"])
def test_rename_in_corpus_workbooks(qv, name):
    path = CORPUS / "xlsx" / name
    if not path.exists():
        pytest.skip("corpus missing")
    data = path.read_bytes()
    first = qv.extract_sheet_names(data)[0]
    after = qv._patch_xlsx_json(data, patch_text(rename_sheets=[[first, "Renamed"]]))
    names = qv.extract_sheet_names(after)
    assert names[0] == "Renamed" and names[1:] == qv.extract_sheet_names(data)[1:]
