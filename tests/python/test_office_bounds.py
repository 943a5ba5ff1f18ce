"""Hostile office inputs and patches: each runs in a fresh interpreter, so
that its peak resident memory is its own, and must end with its clear error
or a bounded result. Nothing here is timed."""
import io
import json
import os
import subprocess
import sys
import textwrap
import zipfile

import pytest

# Inputs under a megabyte never take a gibibyte; the sanitizer build (its
# runtime preloaded) holds shadow memory beside every allocation.
SANITIZED = "asan" in os.environ.get("LD_PRELOAD", "")
MEMORY_BOUND_MIB = 1024 * (3 if SANITIZED else 1)

CHILD = textwrap.dedent(
    """
    import json, resource, sys
    import _quorvane
    sys.path[:0] = json.loads(sys.argv[2])
    namespace = {"qv": _quorvane}
    exec(sys.argv[1], namespace)
    try:
        namespace["result"] = namespace["attack"]()
        outcome = "ok"
    except (ValueError, MemoryError) as error:
        outcome = type(error).__name__ + ": " + str(error)
    check = namespace.get("check")
    if outcome == "ok" and check is not None:
        outcome = "ok: " + str(check(namespace["result"]))
    # The high-water mark of this process's own memory: the rusage maximum
    # would also count the parent's, which it keeps across exec.
    peak_kib = next(int(line.split()[1]) for line in open("/proc/self/status") if line.startswith("VmHWM:"))
    print(json.dumps({"outcome": outcome, "peak_mib": peak_kib / 1024}))
    """
)


def run_isolated(source):
    """Runs `source` (which defines attack() and, optionally, check(result)) in
    a fresh interpreter; its outcome and peak memory."""
    environment = dict(os.environ, PYTHONPATH=os.pathsep.join(sys.path))
    completed = subprocess.run([sys.executable, "-c", CHILD, textwrap.dedent(source), json.dumps(sys.path)],
                               capture_output=True, text=True, env=environment)
    assert completed.returncode == 0, completed.stderr
    return json.loads(completed.stdout)


PACKAGES = """
from fixtures.patch_packages import docx_with_runs, patch_text, scoped, parts_of
"""

PATCH_ATTACKS = [
    # Seventeen doublings of every run of ten "a": a 786 MB part from a small
    # document, in fewer replacements than a patch may make.
    ("doubling-replacements", PACKAGES + """
def attack():
    document = docx_with_runs([("a" * 6000, False, False)])
    edits = [scoped("body", "a" * 10, "a" * 20) for _ in range(17)]
    return qv._patch_docx_json(document, patch_text(scoped_replacements=edits))
""", "ValueError: io error: part too large: "),
    # One replacement whose text is 10,000 characters, over 600 matches in
    # each of many paragraphs: the reservation alone would be gigabytes.
    ("long-replacement-text", PACKAGES + """
def attack():
    document = docx_with_runs([("a" * 60000, False, False)])
    edits = [scoped("body", "a", "b" * 10000)]
    return qv._patch_docx_json(document, patch_text(scoped_replacements=edits))
""", "ValueError: io error: part too large: "),
    # The same growth through the raw edits and the formatting-keeping road.
    ("raw-edit-growth", PACKAGES + """
def attack():
    document = docx_with_runs([("a" * 60000, False, False)])
    edits = [scoped("all_text", "a", "b" * 2000, preserve_formatting=True)]
    return qv._patch_docx_json(document, patch_text(scoped_replacements=edits))
""", "ValueError: io error: part too large: "),
]


@pytest.mark.parametrize("source, message", [case[1:] for case in PATCH_ATTACKS],
                         ids=[case[0] for case in PATCH_ATTACKS])
def test_patching_stops_at_the_part_limit(source, message):
    result = run_isolated(source)
    assert result["outcome"].startswith(message), result["outcome"]
    assert result["peak_mib"] < MEMORY_BOUND_MIB


def test_patching_stops_at_the_package_limit():
    # Forty headers that may each grow to 60 MB: together far past 256 MiB.
    result = run_isolated(PACKAGES + """
import io, zipfile
def attack():
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as archive:
        for i in range(40):
            archive.writestr(f"word/header{i + 1}.xml", "<w:hdr>" + "a" * 6000 + "</w:hdr>")
    edits = [scoped("headers", "a", "b" * 10000)]
    return qv._patch_docx_json(out.getvalue(), patch_text(scoped_replacements=edits))
""")
    assert result["outcome"].startswith("ValueError: io error: package too large: "), result["outcome"]
    assert result["peak_mib"] < MEMORY_BOUND_MIB


def test_paragraph_of_many_runs_is_replaced_in_bounded_memory():
    # 200,000 one-letter runs in one paragraph, with matches across runs.
    result = run_isolated(PACKAGES + """
def attack():
    document = docx_with_runs([(c, i % 2 == 0, False) for i, c in enumerate("ab" * 100_000)])
    edits = [scoped("body", "ba", "X", preserve_formatting=True)]
    return qv._patch_docx_json(document, patch_text(scoped_replacements=edits))

def check(patched):
    body = parts_of(patched)["word/document.xml"].decode()
    return (body.count(">X<"), body.count(">a<"), body.count(">b<"))
""")
    # Each "ba" match starts in a "b" run, which takes the "X"; the "a" run it
    # covered is emptied. The first "a" and the last "b" stay.
    assert result["outcome"] == "ok: (99999, 1, 1)"
    assert result["peak_mib"] < MEMORY_BOUND_MIB


def test_presentation_of_many_slides_is_created_in_bounded_memory():
    result = run_isolated("""
import io, zipfile
def attack():
    markdown = "".join(f"## Slide {i + 1}\\n\\ntext {i}\\n\\n" for i in range(20_000))
    return qv.create_document_from_markdown(markdown, "pptx")

def check(package):
    names = zipfile.ZipFile(io.BytesIO(package)).namelist()
    return sum(name.startswith("ppt/slides/slide") for name in names)
""")
    assert result["outcome"] == "ok: 20000"
    assert result["peak_mib"] < MEMORY_BOUND_MIB


LYING_SEQUENCES = """
class Lying:
    def __init__(self, items, length):
        self.items, self.length = items, length
    def __len__(self):
        return self.length
    def __getitem__(self, index):
        return self.items[index]
"""


@pytest.mark.parametrize("call", [
    "qv.markdown_from_bytes_batch(Lying([b'a,b\\\\n'], 10 ** 15), 'csv')",
    "qv.markdown_from_bytes_batch(Lying([b'a,b\\\\n'] * 3, 1), 'csv')",
    "qv.markdown_from_bytes_batch([Lying(list(b'a,b\\\\n'), 10 ** 15)], 'csv')",
])
def test_a_sequence_whose_length_lies_is_refused(call):
    result = run_isolated(LYING_SEQUENCES + f"""
def attack():
    return {call}
""")
    assert result["outcome"].startswith("ValueError: argument '"), result["outcome"]
    assert "the sequence reported" in result["outcome"]
    assert result["peak_mib"] < MEMORY_BOUND_MIB


@pytest.mark.skipif(SANITIZED, reason="the sanitizer runtime cannot run under a capped address space")
def test_memory_running_out_raises_memory_error():
    # With the address space capped just above what the interpreter holds,
    # converting a large CSV runs out of memory: an ordinary MemoryError.
    result = run_isolated("""
import resource
def attack():
    data = b"a,b,c,d\\n" * 2_000_000
    used = int(open("/proc/self/statm").read().split()[0]) * resource.getpagesize()
    resource.setrlimit(resource.RLIMIT_AS, (used + (64 << 20), resource.RLIM_INFINITY))
    try:
        return qv.extract_csv_tables_ir_json(data)
    finally:
        resource.setrlimit(resource.RLIMIT_AS, (resource.RLIM_INFINITY, resource.RLIM_INFINITY))
""")
    assert result["outcome"].startswith("MemoryError"), result["outcome"]


def test_docling_json_of_a_large_csv_is_refused_before_it_is_built():
    # Two hundred bytes of Docling JSON for every cell: 1.6 million cells
    # from 3.2 MB of CSV, far within the cell budget, would write 300 MB.
    result = run_isolated("""
def attack():
    return qv.docling_from_bytes(b"a,b,c,d,e,f,g,h\\n" * 200_000, "csv")
""")
    assert result["outcome"].startswith("ValueError: output too large: "), result["outcome"]
    assert result["peak_mib"] < MEMORY_BOUND_MIB


@pytest.mark.parametrize("table, message", [
    ("'| a |\\n' * 1_048_577", "ValueError: XML parse error: worksheet too large: 1048577 rows"),
    ("'|' + ' a |' * 16_385", "ValueError: XML parse error: worksheet too large: 16385 columns"),
    # 4,100 rows of 4,999 cells: past the cell budget, refused before any
    # cell is built.
    ("('|' * 5000 + '\\n') * 4100", "ValueError: failed to parse markdown: tables too large: 20495900 cells"),
], ids=["rows", "columns", "cells"])
def test_workbooks_a_spreadsheet_cannot_hold_are_refused(table, message):
    result = run_isolated(f"""
def attack():
    return qv.create_document_from_markdown("## Sheet: S\\n\\n" + {table}, "xlsx")
""")
    assert result["outcome"] == message
    assert result["peak_mib"] < MEMORY_BOUND_MIB


def test_a_full_width_sheet_is_still_written(qv):
    package = qv.create_document_from_markdown("## Sheet: S\n\n|" + " a |" * 16_384 + "\n", "xlsx")
    assert b'r="XFD1"' in zipfile.ZipFile(io.BytesIO(package)).read("xl/worksheets/sheet1.xml")


def test_created_parts_are_held_to_the_part_limit():
    # Seventy megabytes of one paragraph: more than a part may hold when read back.
    result = run_isolated("""
def attack():
    return qv.create_document_from_markdown("## Section: body\\n\\n" + "word " * (14 << 20) + "\\n", "docx")
""")
    assert result["outcome"] == ("ValueError: XML parse error: part too large: 73400630 bytes in "
                                 "'word/document.xml' (the limit is 67108864 bytes)")
    assert result["peak_mib"] < MEMORY_BOUND_MIB


def test_many_sheets_named_alike_are_numbered():
    # 40,000 sheets of one name: each duplicate used to probe every number
    # taken before it.
    result = run_isolated("""
import io, zipfile, re
def attack():
    markdown = "".join("## Sheet: Data\\n\\n| v |\\n\\n" for _ in range(40_000))
    return qv.create_document_from_markdown(markdown, "xlsx")

def check(package):
    workbook = zipfile.ZipFile(io.BytesIO(package)).read("xl/workbook.xml").decode()
    names = re.findall(r'<sheet name="([^"]*)"', workbook)
    return (len(set(names)), names[:3], names[-1])
""")
    assert result["outcome"] == "ok: (40000, ['Data', 'Data (2)', 'Data (3)'], 'Data (40000)')", result["outcome"]
    assert result["peak_mib"] < MEMORY_BOUND_MIB


def test_a_long_search_text_over_a_large_part_is_found():
    # A 100 KB search text that almost matches everywhere in a 20 MB run and
    # matches once, at its end.
    result = run_isolated(PACKAGES + """
import re
def attack():
    document = docx_with_runs([("a" * 20_000_000 + "b", False, False)])
    edits = [scoped("body", "a" * 100_000 + "b", "X")]
    return qv._patch_docx_json(document, patch_text(scoped_replacements=edits))

def check(patched):
    body = parts_of(patched)["word/document.xml"].decode()
    return (body.count("aX<"), max(len(run) for run in re.findall("a+", body)))
""")
    assert result["outcome"] == "ok: (1, 19900000)", result["outcome"]
    assert result["peak_mib"] < MEMORY_BOUND_MIB


def test_many_replacements_over_a_large_part_stop_at_the_search_budget():
    # 1,000 replacements, each a pass over a 4 MB paragraph: past the bytes
    # one patch may search, the patch fails before the pass.
    result = run_isolated(PACKAGES + """
def attack():
    document = docx_with_runs([("word " * 800_000 + "target", False, False)])
    edits = [scoped("body", "target", "target", preserve_formatting=True) for _ in range(1_000)]
    return qv._patch_docx_json(document, patch_text(scoped_replacements=edits))
""")
    assert result["outcome"].startswith("ValueError: io error: patch too large: "), result["outcome"]
    assert "bytes of parts to search (the limit is 1073741824 bytes)" in result["outcome"]
    assert result["peak_mib"] < MEMORY_BOUND_MIB


def test_many_replacements_stop_at_the_replacement_budget():
    # Each edit replaces every "a" of a 20 MB paragraph of "a ": ten million
    # replacements an edit, whose bytes stay far within the search budget.
    result = run_isolated(PACKAGES + """
def attack():
    document = docx_with_runs([("a " * 10_000_000, False, False)])
    edits = [scoped("body", "a", "a", preserve_formatting=preserve) for preserve in (True, False) * 25]
    return qv._patch_docx_json(document, patch_text(scoped_replacements=edits))
""")
    assert result["outcome"].startswith("ValueError: io error: patch too large: 300000"), result["outcome"]
    assert result["outcome"].endswith(" replacements (the limit is 20000000 replacements)"), result["outcome"]
    assert result["peak_mib"] < MEMORY_BOUND_MIB


def test_a_patch_past_the_search_budget_is_refused_before_its_first_edit():
    # Sixty passes over a 20 MB part: the first alone would pass the part
    # limit, but the patch is refused on its total before it starts.
    result = run_isolated(PACKAGES + """
def attack():
    document = docx_with_runs([("a " * 10_000_000, False, False)])
    edits = [scoped("body", "a", "b" * 100)] + [scoped("body", "b", "c") for _ in range(59)]
    return qv._patch_docx_json(document, patch_text(scoped_replacements=edits))
""")
    assert result["outcome"].startswith("ValueError: io error: patch too large: "), result["outcome"]
    assert result["outcome"].endswith(" bytes of parts to search (the limit is 1073741824 bytes)"), result["outcome"]
    assert result["peak_mib"] < MEMORY_BOUND_MIB


WORKBOOK_OF_ONE_LONG_STRING = """
from fixtures.xlsx_builder import workbook, worksheet, shared_strings_part
def book(rows, length=40_000, columns=3):
    cells = "".join(f'<row r="{r + 1}">' + "".join(f'<c r="{"ABC"[c]}{r + 1}" t="s"><v>0</v></c>' for c in range(columns))
                    + "</row>" for r in range(rows))
    return workbook([("S", worksheet(cells))], shared_strings=shared_strings_part(["<t>" + "x" * length + "</t>"]))
"""


def test_docling_json_of_one_long_string_in_many_cells_is_refused_before_it_is_built():
    # A 27 KB workbook shows one 40 KB shared string in 9,000 cells: 360 MB
    # of cell text, though its cells' markup alone is within the budget.
    result = run_isolated(WORKBOOK_OF_ONE_LONG_STRING + """
def attack():
    return qv.docling_from_bytes(book(3000), "xlsx")
""")
    assert result["outcome"].startswith("ValueError: XML parse error: output too large: "), result["outcome"]
    assert result["peak_mib"] < 256


def test_docling_json_of_one_long_string_within_the_budget_is_written():
    # 6,000 cells of the 40 KB string: 241 MB of JSON, just within the budget.
    result = run_isolated(WORKBOOK_OF_ONE_LONG_STRING + """
def attack():
    return qv.docling_from_bytes(book(2000), "xlsx")

def check(json_text):
    return len(json_text) > 240_000_000
""")
    assert result["outcome"] == "ok: True", result["outcome"]
    assert result["peak_mib"] < MEMORY_BOUND_MIB
