"""Hostile spreadsheets and CSV texts fail with the size error in bounded
memory. Each case runs in a fresh process so that its peak resident
memory is its own."""
import json
import os
import pathlib
import subprocess
import sys
import textwrap

import pytest

from fixtures.xlsx_builder import PKG_REL_NS, WORKSHEET_TYPE, one_sheet, shared_strings_part, workbook, worksheet

RUNNER = textwrap.dedent(
    """
    import json, pathlib, sys
    import _quorvane
    data = pathlib.Path(sys.argv[2]).read_bytes()
    try:
        getattr(_quorvane, sys.argv[1])(data)
        outcome = "ok"
    except ValueError as error:
        outcome = str(error)
    peak = next(int(line.split()[1]) for line in open("/proc/self/status") if line.startswith("VmHWM:"))
    print(json.dumps({"outcome": outcome, "peak_mib": peak / 1024}))
    """
)


def run_isolated(function, data, tmp_path):
    path = tmp_path / "input"
    path.write_bytes(data)
    environment = dict(os.environ, PYTHONPATH=os.pathsep.join(sys.path))
    output = subprocess.run([sys.executable, "-c", RUNNER, function, str(path)], check=True,
                            capture_output=True, text=True, env=environment).stdout
    return json.loads(output)


def column(n):
    letters = ""
    while n:
        n, r = divmod(n - 1, 26)
        letters = chr(65 + r) + letters
    return letters


def diagonal(count, step):
    return "".join(f'<row r="{i * step + 1}"><c r="{column(i % 16384 + 1)}{i * step + 1}"><v>1</v></c></row>'
                   for i in range(count))


def one_worksheet_named_by_many_sheets(count, empty_rows):
    """`count` sheets whose relationships all name one large worksheet part."""
    rels = f'<Relationships xmlns="{PKG_REL_NS}">' + "".join(
        f'<Relationship Id="rId{i + 1}" Type="{WORKSHEET_TYPE}" Target="worksheets/sheet1.xml"/>'
        for i in range(count)) + "</Relationships>"
    part = worksheet('<row r="1"><c r="A1"><v>1</v></c></row>' + "<row/>" * empty_rows)
    return workbook([("S0", part)] + [(f"S{i}", None) for i in range(1, count)], rels=rels)


# A generous bound: what matters is that nothing near the padded size (tens
# of billions of cells, or gigabytes of text) is ever allocated. (Nothing is
# timed here; the refusal comes before any padding, so it is quick.)
MEMORY_BOUND_MIB = 1024


@pytest.mark.parametrize(
    "function,data,message",
    [
        # 16,384 columns by 100,000 rows once laid out.
        ("extract_tables_ir_json", one_sheet(diagonal(100_000, 3)),
         "XML parse error: worksheet too large: 1638400000 cells"),
        # One shared string of a mebibyte shown by 1,100 cells: over a gibibyte of text.
        ("extract_tables_ir_json",
         one_sheet('<row r="1">' + '<c t="s"><v>0</v></c>' * 1100 + "</row>",
                   shared_strings=shared_strings_part(["<t>" + "x" * (1 << 20) + "</t>"])),
         "XML parse error: worksheet too large: 1153433600 bytes of cell text"),
        # One record of five million fields, then many short ones.
        ("extract_csv_tables_ir_json", b"," * 5_000_000 + b"\n" + b"x\n" * 100_000,
         "CSV parse error: table too large: 20000004 cells"),
    ],
    ids=["diagonal", "repeated-shared-string", "ragged-csv"],
)
def test_hostile_input_fails_quickly_in_bounded_memory(function, data, message, tmp_path):
    result = run_isolated(function, data, tmp_path)
    assert result["outcome"] == message
    assert result["peak_mib"] < MEMORY_BOUND_MIB


@pytest.mark.parametrize("function", ["extract_tables_ir_json", "markdown_from_bytes"])
@pytest.mark.parametrize("sheets, empty_rows", [(60, 8_000_000), (40, 1_400_000)],
                         ids=["60-sheets-48MB-part", "40-sheets-8MiB-part"])
def test_a_worksheet_part_named_by_many_sheets_is_read_once(function, sheets, empty_rows, tmp_path):
    # Parsed once per call and counted once against the worksheet XML budget:
    # both roads convert it, each sheet showing the part's one cell.
    data = one_worksheet_named_by_many_sheets(sheets, empty_rows)
    result = run_isolated(function, data, tmp_path)
    assert result["outcome"] == "ok"
    assert result["peak_mib"] < MEMORY_BOUND_MIB


def test_both_roads_show_a_shared_part_on_every_sheet(qv):
    data = one_worksheet_named_by_many_sheets(3, 2)
    tables = json.loads(qv.extract_tables_ir_json(data))
    assert [sheet["name"] for sheet in tables["sheets"]] == ["S0", "S1", "S2"]
    assert all(sheet["tables"][0]["rows"] == tables["sheets"][0]["tables"][0]["rows"] for sheet in tables["sheets"])
    markdown = qv.markdown_from_bytes(data)
    assert [line for line in markdown.splitlines() if line.startswith("## Sheet")] == [
        "## Sheet: S0", "## Sheet: S1", "## Sheet: S2"]
    assert markdown.count("| 1 |") == 3


def one_long_string_on_many_sheets(sheets, cells, text):
    """`sheets` sheets, each showing one long shared string in `cells` cells."""
    row = '<row r="1">' + '<c t="s"><v>0</v></c>' * cells + "</row>"
    return workbook([(f"S{i}", worksheet(row)) for i in range(sheets)],
                    shared_strings=shared_strings_part(["<t>" + text + "</t>"]))


@pytest.mark.parametrize("function", ["markdown_from_bytes", "extract_tables_ir_json"])
def test_output_amplified_over_many_sheets_is_refused(function, tmp_path):
    # A 60 MiB shared string of line breaks (each one "<br>" in Markdown,
    # "\n" in JSON) in four cells of each of six sheets: every grid stays
    # within its text budget, the output would be gigabytes. The refusal
    # comes before the cell that would pass the output budget is written.
    data = one_long_string_on_many_sheets(6, 4, "\n" * (60 << 20))
    assert len(data) < 1 << 20
    result = run_isolated(function, data, tmp_path)
    assert result["outcome"].startswith("XML parse error: output too large: "), result["outcome"]
    reached = int(result["outcome"].split(": ")[2].split()[0])
    assert reached > 268435456
    assert result["peak_mib"] < MEMORY_BOUND_MIB
