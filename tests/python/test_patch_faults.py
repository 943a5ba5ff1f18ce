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


def authors_documents():
    from fixtures.ooxml_packages import W_NS, docx, p_shape, p_slide, pptx, w_p, w_r
    from fixtures.xlsx_builder import workbook, worksheet

    person = ('<personList xmlns="http://schemas.microsoft.com/office/spreadsheetml/2018/threadedcomments">'
              '<person displayName="Alice Smith" id="{1}" userId="a" providerId="None"/></personList>')
    return {
        "pptx": (pptx(p_slide(p_shape()), authors='<p:cmAuthor id="0" name="Alice Smith" initials="AS" lastIdx="1" clrIdx="0"/>'),
                 "ppt/commentAuthors.xml"),
        "xlsx": (workbook([("S", worksheet(""))], extra={"xl/persons/person.xml": person}), "xl/persons/person.xml"),
        "docx": (docx(w_p(w_r("x")), comments='<w:comment w:id="1" w:author="Alice Smith"><w:p/></w:comment>'),
                 "word/comments.xml"),
    }


@pytest.mark.parametrize(
    "kind, scope, options",
    [
        ("pptx", "comment_authors", {}),
        ("pptx", "comment_authors", {"preserve_formatting": True}),
        ("pptx", "all_text", {}),
        ("xlsx", "comment_authors", {}),
        ("xlsx", "all_text", {}),
        ("docx", "all_text", {}),
        ("docx", "all_text", {"preserve_formatting": True}),
    ],
)
def test_author_names_in_attributes_are_replaced(qv, kind, scope, options):
    import io
    import xml.dom.minidom
    import zipfile

    data, part = authors_documents()[kind]
    patch = patch_text(scoped_replacements=[scoped(scope, "Alice", 'A "&<', **options)])
    after = getattr(qv, f"_patch_{kind}_json")(data, patch)
    text = zipfile.ZipFile(io.BytesIO(after)).read(part).decode()
    xml.dom.minidom.parseString(text)
    assert '"A &quot;&amp;&lt; Smith"' in text and "Alice" not in text
