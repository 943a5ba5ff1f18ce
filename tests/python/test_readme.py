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


def inline_string_workbook():
    sheet = worksheet('<row r="1"><c r="A1" t="inlineStr"><is><t>Draft</t></is></c></row>')
    return workbook([("Sheet1", sheet)])


def replacement(scope):
    return json.dumps({"scoped_replacements": [{"scope": scope, "replace": {"from": "Draft", "to": "Final"}}]})


# The README's table of the parts each edit needs: a package without the
# part fails as it says, and the edit it names for such a package works.
PART_CASES = [
    ("a created document has no core part", "_patch_docx_json",
     lambda qv: qv.create_document_from_markdown("## Section: body\n\nDraft\n", "docx"),
     json.dumps({"set_core_title": "Final"}), "missing part: docProps/core.xml"),
    ("inline strings have no shared strings part", "_patch_xlsx_json", lambda qv: inline_string_workbook(),
     replacement("shared_strings"), "missing part: xl/sharedStrings.xml"),
    ("inline strings take the inline_strings scope", "_patch_xlsx_json", lambda qv: inline_string_workbook(),
     replacement("inline_strings"), None),
    ("inline strings take the cell_text scope", "_patch_xlsx_json", lambda qv: inline_string_workbook(),
     replacement("cell_text"), None),
]


@pytest.mark.parametrize("function, package, patch, error", [case[1:] for case in PART_CASES],
                         ids=[case[0] for case in PART_CASES])
def test_edits_need_the_parts_the_readme_names(qv, function, package, patch, error):
    assert error is None or error.removeprefix("missing part: ") in README
    if error is None:
        assert "Final" in zip_part(getattr(qv, function)(package(qv), patch), "xl/worksheets/sheet1.xml")
        return
    with pytest.raises(ValueError) as failure:
        getattr(qv, function)(package(qv), patch)
    assert str(failure.value) == error


@pytest.mark.parametrize("name, format, converts", [("data.csv", "", True), ("data.txt", "csv", True),
                                                    ("data.txt", "", False)])
def test_make_convert_takes_the_format_from_format_or_the_extension(tmp_path, name, format, converts):
    import subprocess
    import sys

    path = tmp_path / name
    path.write_bytes(b"name,count\nTea,3\n")
    done = subprocess.run([sys.executable, str(ROOT / "scripts" / "convert.py"), str(path), format],
                          capture_output=True, text=True)
    assert (done.returncode == 0) == converts, done.stderr
    if converts:
        assert "| Tea | 3 |" in done.stdout
    else:
        assert "the bytes show no format the module reads" in done.stderr and "FORMAT=csv" in done.stderr
