"""Every office document of the corpus patched with a word of its own text:
the call succeeds, changed parts are well-formed, untouched parts keep their
bytes, and the peer library opens the result."""
import io
import json
import re

import docx
import openpyxl
import pptx
import pytest

from conftest import corpus_files
from fixtures.patch_packages import checked_changes, parts_of, scoped

# openpyxl warns about oddities of some corpus workbooks; they are the inputs'.
pytestmark = pytest.mark.filterwarnings("ignore::UserWarning")

WORD = re.compile(r"\w{3,}")
TEXT_ELEMENT = {
    "docx": re.compile(rb"<w:t(?:\s[^>]*)?>([^<]+)</w:t>"),
    "pptx": re.compile(rb"<a:t>([^<]+)</a:t>"),
    "xlsx": re.compile(rb"<t(?:\s[^>]*)?>([^<&]+)</t>"),
}
MAIN_PARTS = {"docx": ("word/document.xml",), "pptx": ("ppt/slides/slide",), "xlsx": ("xl/sharedStrings.xml", "xl/worksheets/sheet")}


def first_word(parts, kind):
    for name in sorted(parts):
        if not name.startswith(MAIN_PARTS[kind]):
            continue
        for match in TEXT_ELEMENT[kind].finditer(parts[name]):
            word = WORD.search(match.group(1).decode("utf-8", "replace"))
            if word and "&" not in word.group(0):
                return word.group(0)
    return None


def corpus(kind):
    return [pytest.param(path, id=path.name) for path in corpus_files(kind)]


def patched(qv, kind, path):
    content = path.read_bytes()
    parts = parts_of(content)
    word = first_word(parts, kind)
    fields = {"set_core_title": "Patched"} if "docProps/core.xml" in parts else {}
    if word:
        scope = {"docx": "all_text", "pptx": "all_text", "xlsx": "cell_text"}[kind]
        fields["scoped_replacements"] = [scoped(scope, word, "Zq&<" + word, preserve_formatting=kind != "xlsx")]
    function = getattr(qv, f"_patch_{kind}_json_with_report")
    result = json.loads(function(content, json.dumps(fields)))
    after = bytes(result["content"])
    checked_changes(content, after)
    assert result["report"]["replacements_applied"] >= bool(word) + ("set_core_title" in fields)
    return content, after


def opens_alike(opener, before, after):
    """The peer library opens the patched package whenever it opens the input."""
    try:
        opener(io.BytesIO(before))
    except Exception:
        return
    opener(io.BytesIO(after))


def open_workbook(stream):
    openpyxl.load_workbook(stream, read_only=True).close()


@pytest.mark.parametrize("path", corpus("docx"))
def test_corpus_docx(qv, path):
    opens_alike(docx.Document, *patched(qv, "docx", path))


@pytest.mark.parametrize("path", corpus("pptx"))
def test_corpus_pptx(qv, path):
    opens_alike(pptx.Presentation, *patched(qv, "pptx", path))


@pytest.mark.parametrize("path", corpus("xlsx"))
def test_corpus_xlsx(qv, path):
    opens_alike(open_workbook, *patched(qv, "xlsx", path))
