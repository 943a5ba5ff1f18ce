"""The README's examples run as written: its Python example, each patch JSON
on a package holding the texts it names, and each Markdown example made into
a package of its kind."""
import contextlib
import io
import json
import re

import pytest

from conftest import ROOT
from fixtures.ooxml_packages import a_p, core_properties, docx, p_shape, p_slide, pptx, w_p, w_story
from fixtures.xlsx_builder import shared_strings_part, workbook, worksheet

README = (ROOT / "README.md").read_text(encoding="utf-8")


def blocks(language, section=None):
    text = README
    if section is not None:
        start = text.index(section)
        end = text.find("\n#", start + len(section))
        text = text[start:end if end >= 0 else None]
    return re.findall(rf"```{language}\n(.*?)```", text, re.S)


def test_python_example_runs(qv):
    [example] = blocks("python")
    with contextlib.redirect_stdout(io.StringIO()) as out:
        exec(compile(example, "README.md", "exec"), {})
    assert "| Tea | 3.5 |" in out.getvalue()


APP = ('<Properties xmlns="http://schemas.openxmlformats.org/officeDocument/2006/extended-properties">'
       "<Company>Old Ltd</Company></Properties>")


def word_package():
    header = w_story("hdr", w_p("Draft 2024"))
    return docx(w_p("Report") + w_p("Draft"), core=core_properties("Old"), app=APP,
                parts={"word/header1.xml": header})


def presentation_package():
    return pptx(p_slide(p_shape(a_p("Q1 results"), placeholder="title")), core=core_properties("Old"))


def workbook_package():
    sheet = worksheet('<row r="1"><c r="A1" t="s"><v>0</v></c></row>')
    return workbook([("Sheet1", sheet), ("Sheet2", sheet)], shared_strings=shared_strings_part(["<t>Draft</t>"]),
                    core=core_properties("Old"))


# The patch examples in README order: the function and a package to patch.
PATCHES = [
    ("_patch_docx_json", word_package),
    ("_patch_pptx_json", presentation_package),
    ("_patch_xlsx_json", workbook_package),
    ("apply_ooxml_patch_json", word_package),
]


def test_patch_examples_apply(qv):
    examples = blocks("json", "### Patch JSON")
    assert len(examples) == len(PATCHES)
    for example, (function, package) in zip(examples, PATCHES):
        patch = json.loads(example)
        patched = getattr(qv, function)(package(), example)
        title = patch.get("set_core_title", patch.get("core_title"))
        assert f"<dc:title>{title}</dc:title>" in zip_part(patched, "docProps/core.xml"), function


def zip_part(package, name):
    import zipfile

    with zipfile.ZipFile(io.BytesIO(package)) as archive:
        return archive.read(name).decode("utf-8")


@pytest.mark.parametrize("format,heading", [("docx", "## Section: body"), ("xlsx", "## Sheet: Prices"),
                                            ("pptx", "## Slide 1 - Welcome")])
def test_markdown_examples_make_their_packages(qv, format, heading):
    [example] = [block for block in blocks("markdown") if block.startswith(heading)]
    package = qv.create_document_from_markdown(example, format)
    assert qv.detect_format(package) == "." + format
    assert heading in qv.markdown_from_bytes(package)
