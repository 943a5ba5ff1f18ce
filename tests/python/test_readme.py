"""The README's examples run as written: its Python example, each patch JSON
on a package holding the texts it names, and each Markdown example made into
a package of its kind; and the commands it names do what it says of them."""
import contextlib
import importlib.util
import io
import json
import os
import re
import subprocess
import sys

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
    path = tmp_path / name
    path.write_bytes(b"name,count\nTea,3\n")
    done = subprocess.run([sys.executable, str(ROOT / "scripts" / "convert.py"), str(path), format],
                          capture_output=True, text=True)
    assert (done.returncode == 0) == converts, done.stderr
    if converts:
        assert "| Tea | 3 |" in done.stdout
    else:
        assert "the bytes show no format the module reads" in done.stderr and "FORMAT=csv" in done.stderr


def render_settings_named():
    """The keywords of the README's list of render settings, each followed
    by its default in brackets."""
    paragraph = README[README.index("Render settings:"):]
    return re.findall(r"`(\w+)`\s+\(", paragraph[:re.search(r"Any\s+other\s+keyword", paragraph).start()])


def test_the_markdown_functions_read_the_keywords_named_and_ignore_others(qv):
    # A keyword that is read refuses a value of the wrong type; one that is
    # not read changes nothing, the delimiter included.
    csv = b"a;b\n1;2\n"
    named = render_settings_named()
    assert "markdown_style" in named and "force_extract" in named
    for key in named:
        with pytest.raises(TypeError):
            qv.markdown_from_bytes(csv, format="csv", **{key: 5})
    plain = qv.markdown_from_bytes(csv, format="csv")
    assert "| a;b |" in plain
    assert qv.markdown_from_bytes(csv, format="csv", delimiter=";", bogus=1) == plain
    assert qv.markdown_from_bytes_batch([csv], format="csv", delimiter=";") == [plain]
    with pytest.raises(TypeError, match="unexpected keyword argument 'delimiter'"):
        qv.extract_ir_json(csv, format="csv", delimiter=";")


# What the suite's own environment may hold that the make runs below must
# not inherit: the sanitizer runtime the sanitized suite preloads (make and
# the shell are not built for it), the corpus sample it sets, and the
# variables a make that runs the suite hands down to every make below it
# (CI sets the sanitizer's sample on its command line).
NOT_INHERITED = ("LD_PRELOAD", "QUORVANE_CORPUS_SAMPLE", "ASAN_CORPUS_SAMPLE", "MAKEFLAGS", "MFLAGS", "MAKELEVEL",
                 "MAKEOVERRIDES")


def make(*arguments, env=None):
    plain = {name: value for name, value in os.environ.items() if name not in NOT_INHERITED}
    return subprocess.run(["make", "--no-print-directory", "-C", str(ROOT), *arguments], capture_output=True,
                          text=True, env={**plain, **(env or {})}, timeout=120)


def test_make_convert_without_file_gives_its_usage_before_building(tmp_path):
    done = make("convert", "FILE=", f"BUILD_DIR={tmp_path / 'build'}", f"VENV={tmp_path / 'venv'}")
    assert done.returncode == 2
    assert done.stderr.startswith("usage: make convert FILE=")
    assert not any(tmp_path.iterdir())


@pytest.mark.parametrize("env, arguments, step", [({}, [], "4"), ({"QUORVANE_CORPUS_SAMPLE": "2"}, [], "2"),
                                                  ({}, ["ASAN_CORPUS_SAMPLE=3"], "3")])
def test_the_sanitizer_run_takes_the_corpus_sample_asked_for(env, arguments, step):
    done = make("-n", "test-asan", *arguments, env=env)
    assert done.returncode == 0, done.stderr
    assert re.findall(r"QUORVANE_CORPUS_SAMPLE=(\S+)", done.stdout) == [step]


def script_module(name):
    spec = importlib.util.spec_from_file_location(name, ROOT / "scripts" / f"{name}.py")
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def test_compare_outputs_reads_only_the_documents_of_the_corpus(tmp_path):
    for name in ["SOURCES.md", "LICENSES/a.txt", "docx/a.docx", "docx/groundtruth/a.docx.md", "xlsx/b.xlsm",
                 "xlsx/c.XLSX", "pdf/notes.txt", "csv/d.csv", "other/e.pdf"]:
        (tmp_path / name).parent.mkdir(parents=True, exist_ok=True)
        (tmp_path / name).write_bytes(b"")
    found = script_module("compare_outputs").corpus_files(tmp_path)
    assert [p.relative_to(tmp_path).as_posix() for p in found] == ["csv/d.csv", "docx/a.docx", "xlsx/b.xlsm",
                                                                   "xlsx/c.XLSX"]


def test_compare_outputs_refuses_a_folder_inside_the_repository(tmp_path):
    inside = ROOT / "build" / "compare-outputs-refused"
    done = subprocess.run([sys.executable, str(ROOT / "scripts" / "compare_outputs.py"), str(inside)],
                          capture_output=True, text=True, cwd=tmp_path)
    assert done.returncode != 0 and "inside the repository" in done.stderr
    assert not inside.exists()


def test_bench_without_a_corpus_stops_with_one_line(tmp_path):
    done = subprocess.run([sys.executable, str(ROOT / "bench" / "run.py"), "--check-corpus"], capture_output=True,
                          text=True, env={**os.environ, "QUORVANE_CORPUS": str(tmp_path / "none")})
    assert done.returncode == 1
    assert done.stderr.count("\n") == 1 and "the corpus is missing" in done.stderr
