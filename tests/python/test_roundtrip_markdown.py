"""Round trips through the module's own Markdown: a corpus document rendered
by markdown_from_bytes, written anew by create_document_from_markdown and
read back keeps every text, table cell and link of what was written."""
import io
import json
import re

import docx
import pytest

from conftest import corpus_files
from fixtures.office_packages import check_package

TOKEN = re.compile(r"[^\s|]+")
# The largest workbooks take most of their time in this file's own Python
# comparison; `make check-office` still writes and opens them.
MAX_SPREADSHEET_BYTES = 300_000


def paragraph_text(paragraph):
    return "".join(item["Text"] if "Text" in item else item["Link"]["display"] for item in paragraph["inlines"])


def carried_by_dialect(link):
    """Whether Markdown carries the link as a link: "[display](target)" with
    no "[", "]" in the display and no ")" in the target, "<target>" for an
    http(s) target without display, or the display alone without target."""
    display, target = link["display"], link["target"]
    if not target:
        return "[" not in display and "<" not in display
    if not display:
        return re.fullmatch(r"https?://[^>]+", target) is not None
    return not re.search(r"[\[\]]", display) and ")" not in target and "<" not in display


class Collected:
    """The word tokens and link targets of the parts of an IR that a writer keeps."""

    # Sets, not counts: a slide paragraph that repeats the title is written
    # once, as the title.
    def __init__(self):
        self.tokens = set()
        self.links = set()
        self.formulas = set()

    def text(self, text):
        self.tokens.update(TOKEN.findall(text))

    def paragraph(self, paragraph, keep_links=True):
        links = [item["Link"] for item in paragraph["inlines"] if "Link" in item]
        if not all(map(carried_by_dialect, links)):
            return  # comes back as text cut differently, as the dialect says
        self.text(paragraph_text(paragraph))
        if keep_links:
            self.links.update(link["target"] for link in links if link["target"])

    def blocks(self, blocks, keep_cell_links=True):
        for block in blocks:
            if isinstance(block, dict) and "Paragraph" in block:
                self.paragraph(block["Paragraph"])
            elif isinstance(block, dict) and "Table" in block:
                for row in block["Table"]["rows"]:
                    for cell in row:
                        for paragraph in cell["content"]:
                            self.paragraph(paragraph, keep_cell_links)


def collect_docx(ir):
    collected = Collected()
    sections = ir["sections"]
    body = next((s for s in sections if s["name"] == "body"), sections[0] if sections else None)
    if body is not None:
        collected.blocks(body["blocks"])
    return collected


def collect_pptx(ir):
    # Tables are flattened into lines of text on a slide: their links keep
    # only their text. Comments are not written.
    collected = Collected()
    for slide in ir["slides"]:
        if slide["title"]:
            collected.text(slide["title"])
        collected.blocks(slide["blocks"], keep_cell_links=False)
        for paragraph in slide["notes"] or []:
            collected.paragraph(paragraph)
    return collected


def collect_tables(ir):
    collected = Collected()
    for sheet in ir["sheets"]:
        collected.formulas.update((sheet["name"], f["cell_ref"], f["formula"].lstrip("=")) for f in sheet["formulas"])
        for table in sheet["tables"]:
            collected.blocks([{"Table": table}], keep_cell_links=False)
    return collected


def assert_kept(before, after, name):
    lost_tokens = before.tokens - after.tokens
    lost_links = before.links - after.links
    assert not lost_tokens, f"{name}: texts lost: {sorted(lost_tokens)[:10]}"
    assert not lost_links, f"{name}: links lost: {sorted(lost_links)[:10]}"
    lost_formulas = before.formulas - after.formulas
    assert not lost_formulas, f"{name}: formulas lost: {sorted(lost_formulas)[:10]}"


@pytest.mark.parametrize("settings", [{"markdown_style": "compact"}, {"markdown_style": "human"},
                                      {"use_first_row_as_header": False, "include_document_properties": True}],
                         ids=["compact", "human", "real-headers"])
@pytest.mark.parametrize("kind", ["docx", "pptx"])
def test_office_documents_round_trip(qv, corpus, kind, settings):
    collect = collect_docx if kind == "docx" else collect_pptx
    for path in corpus_files(kind):
        content = path.read_bytes()
        try:
            original = json.loads(qv.extract_ir_json(content, format=kind))
        except ValueError:
            continue  # a document our reader refuses has nothing to round-trip
        markdown = qv.markdown_from_bytes(content, format=kind, **settings)
        package = qv.create_document_from_markdown(markdown, kind)
        check_package(package)
        written = json.loads(qv.extract_ir_json(package, format=kind))
        assert_kept(collect(original), collect(written), path.name)


@pytest.mark.parametrize("style", ["compact", "human"])
@pytest.mark.parametrize("kind", ["xlsx", "csv"])
def test_spreadsheets_round_trip(qv, corpus, kind, style):
    for path in corpus_files(kind):
        content = path.read_bytes()
        if len(content) > MAX_SPREADSHEET_BYTES:
            continue
        try:
            if kind == "csv":
                original = json.loads(qv.extract_csv_tables_ir_json(content))
            else:
                original = json.loads(qv.extract_tables_ir_json(content))
            markdown = qv.markdown_from_bytes(content, format=kind, markdown_style=style)
        except ValueError:
            continue
        package = qv.create_document_from_markdown(markdown, "xlsx")
        check_package(package)
        written = json.loads(qv.extract_tables_ir_json(package))
        assert_kept(collect_tables(original), collect_tables(written), path.name)


ROUND_TRIP_DOCX = """## Section: body

# Quarterly report

Sales rose in the spring.[^c1]

---

### Table 1
| Region | Sales |
| --- | --- |
| North | 120 |

### Comments
[^c1|Ann]: Check the spring figure.
[^c2|Bob]: A comment anchored nowhere.
"""


def test_docx_round_trip_is_stable_after_the_first(qv):
    # The first trip keeps every text, the table and the comments with their
    # anchors; it drops the separator and reads the caption back as a plain
    # paragraph (a DOCX body holds neither in a form the reader takes). From
    # then on writing and reading again changes nothing, the comment
    # references included.
    first = qv.create_document_from_markdown(ROUND_TRIP_DOCX, "docx")
    check_package(first)
    markdown = qv.markdown_from_bytes(first, include_frontmatter=False)
    second = qv.create_document_from_markdown(markdown, "docx")
    assert qv.markdown_from_bytes(second, include_frontmatter=False) == markdown
    assert qv.create_document_from_markdown(markdown, "docx") == second
    body = markdown.split("### Comments")[0]
    assert "Sales rose in the spring.[^c1]" in body
    assert body.count("[^c1]") == 1 and body.count("[^c2]") == 1
    assert "---" not in body.splitlines() and "Table 1\n| Region | Sales |" in body
    assert "[^c1|Ann]: Check the spring figure." in markdown
    assert "[^c2|Bob]: A comment anchored nowhere." in markdown
    document = docx.Document(io.BytesIO(second))
    assert [p.text for p in document.paragraphs if p.text][:2] == ["# Quarterly report", "Sales rose in the spring."]
