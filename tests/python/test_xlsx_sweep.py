"""Every value openpyxl reads from a workbook appears in our tables IR.

For the corpus workbooks and for workbooks written by openpyxl: each non-empty
cell that openpyxl reads (data_only=True) is at the same position relative to
the sheet's used range in our grid; strings are equal, numbers parse to the
same double, and dates read as openpyxl's dates in our "YYYY-MM-DD[ HH:MM[:SS]]"
form, times as the time of day "HH:MM[:SS]" or an elapsed count "30:05" (with
or without style_aware_values).
"""
import datetime
import gc
import io
import json
import re
import warnings

import pytest

from conftest import corpus_files

openpyxl = pytest.importorskip("openpyxl")
from openpyxl.cell.rich_text import CellRichText, TextBlock  # noqa: E402
from openpyxl.cell.text import InlineFont  # noqa: E402
from openpyxl.utils.datetime import CALENDAR_MAC_1904  # noqa: E402
from openpyxl.worksheet.formula import ArrayFormula  # noqa: E402

DATE_TEXT = re.compile(r"^\d{4}-\d{2}-\d{2}( \d{2}:\d{2}(:\d{2})?)?$")
CLOCK_TEXT = re.compile(r"^-?\d+(:\d{2}){0,2}$")
# A known, intended difference from openpyxl: its XML parser turns CR LF into
# LF, our reader keeps the text as stored.


def loads_without_gc(text):
    """json.loads of a large document; the collector would rescan its many new containers."""
    enabled = gc.isenabled()
    gc.disable()
    try:
        return json.loads(text)
    finally:
        if enabled:
            gc.enable()


def grids(qv, data, style_aware):
    document = loads_without_gc(qv.extract_tables_ir_json(data, style_aware))
    result = {}
    for sheet in document["sheets"]:
        [table] = sheet["tables"]
        result[sheet["name"]] = (
            [[cell["content"][0]["inlines"][0]["Text"] for cell in row] for row in table["rows"]],
            sheet["formulas"],
        )
    return result


def serials_of(value, date1904):
    """The serial day numbers openpyxl's date value may have been read from."""
    if isinstance(value, datetime.timedelta):
        return [value.total_seconds() / 86400]
    if isinstance(value, datetime.date) and not isinstance(value, datetime.datetime):
        value = datetime.datetime(value.year, value.month, value.day)
    if isinstance(value, datetime.time):
        return [(value.hour * 3600 + value.minute * 60 + value.second + value.microsecond / 1e6) / 86400]
    base = datetime.datetime(1904, 1, 1) if date1904 else datetime.datetime(1899, 12, 30)
    serial = (value - base).total_seconds() / 86400
    return [serial, serial - 1] if phantom_shifted(value, date1904) else [serial]


def phantom_shifted(value, date1904):
    """openpyxl counts the 1900 system's phantom 29 February, so it reads the
    serials between 0 and 60 one day later than the calendar does (and a date
    in that range may come from either serial)."""
    if date1904 or not isinstance(value, datetime.datetime):
        return False
    return datetime.datetime(1899, 12, 31) < value < datetime.datetime(1900, 3, 1)


def rounded_to_second(value):
    seconds = 1 if value.microsecond >= 500000 else 0
    return value.replace(microsecond=0) + datetime.timedelta(seconds=seconds)


def date_text_matches(value, text, date1904):
    """Our style-aware text is openpyxl's date, cut after the day, minute or
    second. openpyxl puts the 1900 system's serial 60, its 29 February, on the
    28th."""
    if not date1904 and text.startswith("1900-02-29"):
        text = "1900-02-28" + text[10:]
    if isinstance(value, datetime.time):
        full = rounded_to_second(datetime.datetime(1899, 12, 30, value.hour, value.minute, value.second,
                                                   value.microsecond)).strftime("%H:%M:%S")
        return len(text) > 11 and full.startswith(text[11:])
    if not isinstance(value, datetime.datetime):
        value = datetime.datetime(value.year, value.month, value.day)
    candidates = [value, value - datetime.timedelta(days=1)] if phantom_shifted(value, date1904) else [value]
    return any(rounded_to_second(v).strftime("%Y-%m-%d %H:%M:%S").startswith(text) for v in candidates)


# openpyxl needs seconds for each of the large corpus sheets; their first rows
# exercise the same cell kinds as the rest. (Were the used range to start
# further left below this row, every position would differ: a loud failure.)
ROW_LIMIT = 4000


def openpyxl_cells(sheet):
    """The cell elements openpyxl read, empty ones included, as (row, column, cell),
    and whether the sheet was read to its end."""
    sheet.reset_dimensions()  # read every row, whatever the dimension element says
    cells = []
    for row in sheet.iter_rows():
        cells.extend((cell.row, cell.column, cell) for cell in row if getattr(cell, "row", None) is not None)
        if len(cells) > 0 and cells[-1][0] - cells[0][0] >= ROW_LIMIT:
            return cells, False
    return cells, True


def mismatches(qv, data):
    workbook = openpyxl.load_workbook(io.BytesIO(data), data_only=True, read_only=True)
    date1904 = workbook.epoch == CALENDAR_MAC_1904
    plain, styled = grids(qv, data, False), grids(qv, data, True)
    problems = []
    for sheet in workbook.worksheets:
        if not isinstance(sheet, openpyxl.worksheet._read_only.ReadOnlyWorksheet):
            continue
        cells, complete = openpyxl_cells(sheet)
        grid, styled_grid = plain[sheet.title][0], styled[sheet.title][0]
        if complete:
            # Nor does our grid hold any text that openpyxl does not read.
            theirs = sum(1 for _, _, cell in cells if cell.value not in (None, ""))
            ours = sum(1 for row in grid for text in row if text)
            if theirs != ours:
                problems.append((sheet.title, "non-empty cells", theirs, ours))
        if not cells:
            continue
        top = min(r for r, _, _ in cells)
        left = min(c for _, c, _ in cells)
        for r, c, cell in cells:
            value = cell.value
            if value is None or value == "":
                continue
            ours = grid[r - top][c - left]
            ours_styled = styled_grid[r - top][c - left]
            if not value_matches(value, ours, ours_styled, date1904):
                problems.append((sheet.title, r, c, value, ours, ours_styled))
    return problems


def value_matches(value, ours, ours_styled, date1904):
    if isinstance(value, bool):
        return ours == ("true" if value else "false")
    if isinstance(value, str):
        ours = ours.replace("\r\n", "\n")
        return ours == value
    if DATE_TEXT.match(ours):
        # A date-formatted number shows the same date with or without style awareness.
        return ours == ours_styled and plain_date_matches(value, ours, date1904)
    if CLOCK_TEXT.match(ours) and ours == ours_styled and not isinstance(value, str):
        serials = [float(value)] if isinstance(value, (int, float)) else serials_of(value, date1904)
        if clock_text_matches(serials, ours):
            return True
    if isinstance(value, (int, float)):
        return parses_to(ours, float(value))
    if isinstance(value, (datetime.date, datetime.time, datetime.timedelta)):
        if not any(parses_to(ours, serial, tolerance=1e-6) for serial in serials_of(value, date1904)):
            return False
        if DATE_TEXT.match(ours_styled) and not isinstance(value, datetime.timedelta):
            return date_text_matches(value, ours_styled, date1904)
        return True
    return False


def clock_readings(text):
    """(seconds shown, smallest unit shown, the span a time of day repeats in,
    or None for an elapsed count) for each way of reading a time text: "13:45"
    as hours and minutes of the day, "45:30" as minutes and seconds of the
    hour, "30" as the seconds of a minute; "30:05" as elapsed hours and
    minutes, "1805:00" as minutes and seconds, "108300" as a count of hours,
    minutes or seconds."""
    fields = [int(field) for field in text.lstrip("-").split(":")]
    readings = []
    for lead, span, largest in ((3600, 86400, 24), (60, 3600, 60), (1, 60, 60)):
        units = [u for u in (3600, 60, 1) if u <= lead][: len(fields)]
        if len(units) != len(fields):
            continue
        shown = sum(f * u for f, u in zip(fields, units))
        if not text.startswith("-") and fields[0] < largest:
            readings.append((shown, units[-1], span))
        readings.append((shown, units[-1], None))
    return readings


def clock_text_matches(serials, text):
    """Our time text names one of the serials, to the unit it shows."""
    sign = -1 if text.startswith("-") else 1
    for serial in serials:
        total = round(serial * 86400)
        for shown, unit, span in clock_readings(text):
            reference = total % span if span else sign * total
            if 0 <= reference - shown < unit:
                return True
    return False


def date_text_serial(text, date1904):
    """The serial day number our date text names, to the second it shows. The
    1900 system counts a 29 February 1900 (serial 60), so its days before it
    are one serial less than the calendar count."""
    year, month, rest = text.split("-", 2)
    clock = [int(part) for part in rest[3:].split(":")] if len(rest) > 2 else []
    seconds = sum(part * unit for part, unit in zip(clock, (3600, 60, 1)))
    if not date1904 and text.startswith("1900-02-29"):
        return 60 + seconds / 86400
    day = datetime.datetime(int(year), int(month), int(rest[:2]))
    base = datetime.datetime(1904, 1, 1) if date1904 else datetime.datetime(1899, 12, 30)
    phantom = not date1904 and datetime.datetime(1900, 1, 1) <= day < datetime.datetime(1900, 3, 1)
    return (day - base).days - (1 if phantom else 0) + seconds / 86400


def plain_date_matches(value, text, date1904):
    """Our date text for a value openpyxl reads as a date (its own form, cut
    after the day, minute or second) or as a number or duration (the same
    serial, less the part of the day the text leaves out)."""
    if isinstance(value, (datetime.date, datetime.time)):
        return date_text_matches(value, text, date1904)
    serials = [float(value)] if isinstance(value, (int, float)) else serials_of(value, date1904)
    return any(abs(date_text_serial(text, date1904) - serial) < 1 for serial in serials)


def parses_to(text, number, tolerance=0.0):
    try:
        return abs(float(text) - number) <= tolerance
    except ValueError:
        return False


@pytest.mark.parametrize("path", corpus_files("xlsx"), ids=lambda p: p.name)
def test_corpus_workbook_values(qv, path):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        assert mismatches(qv, path.read_bytes()) == []


def typed_workbook(date1904):
    workbook = openpyxl.Workbook()
    if date1904:
        workbook.epoch = CALENDAR_MAC_1904
    sheet = workbook.active
    sheet.title = "Typed"
    rows = [
        (datetime.date(2024, 1, 1), "yyyy-mm-dd"),
        (datetime.datetime(2024, 2, 29, 13, 45, 30), "yyyy-mm-dd hh:mm:ss"),
        (datetime.datetime(1999, 12, 31, 23, 59), "m/d/yy h:mm"),
        (datetime.time(6, 30, 15), "h:mm:ss"),
        (0.1234, "0.00%"),
        (-1234.5, '"$"#,##0.00'),
        (1234.5, "[$\u20ac-407]#,##0.00"),
        (1234567.891, "#,##0.00"),
        (True, "General"),
        (False, "General"),
        ("#DIV/0!", "General"),
        ("#N/A", "General"),
        ("plain text", "@"),
        (42, "0"),
        (-0.5, "General"),
        (1e-10, "0.00E+00"),
    ]
    for index, (value, number_format) in enumerate(rows, start=2):
        cell = sheet.cell(row=index, column=2 + index % 3, value=value)
        cell.number_format = number_format
    rich = CellRichText(["plain ", TextBlock(InlineFont(b=True), "bold"), " tail"])
    sheet.cell(row=20, column=1, value=rich)
    sheet["D22"] = "=SUM(B2:B5)"
    sheet["E22"] = ArrayFormula("E22:E23", "=B2:B3*2")
    second = workbook.create_sheet("Sparse")
    second["C3"] = "first"
    second["H40"] = 7
    buffer = io.BytesIO()
    workbook.save(buffer)
    return buffer.getvalue()


@pytest.mark.parametrize("date1904", [False, True], ids=["1900", "1904"])
def test_openpyxl_written_workbook_values(qv, date1904):
    data = typed_workbook(date1904)
    assert mismatches(qv, data) == []
    styled, _ = grids(qv, data, True)["Typed"]
    flat = [text for row in styled for text in row if text]
    assert "2024-01-01" in flat and "2024-02-29 13:45:30" in flat and "1999-12-31 23:59" in flat
    assert "06:30:15" in flat
    assert "12.34%" in flat and "$-1,234.50" in flat and "\u20ac1,234.50" in flat
    assert "plain bold tail" in flat


def test_openpyxl_written_formulas_are_listed(qv):
    data = typed_workbook(False)
    expected = openpyxl.load_workbook(io.BytesIO(data))["Typed"]
    _, formulas = grids(qv, data, False)["Typed"]
    listed = {entry["cell_ref"]: entry["formula"] for entry in formulas}
    assert listed["D22"] == expected["D22"].value.lstrip("=")
    assert listed["E22"] == expected["E22"].value.text.lstrip("=")


def test_shared_formula_masters_match_openpyxl(qv):
    from fixtures.xlsx_builder import one_sheet

    sheet_data = (
        '<row r="1"><c r="A1"><v>1</v></c><c r="B1"><f t="shared" ref="B1:B3" si="0">A1*2</f><v>2</v></c></row>'
        '<row r="2"><c r="A2"><v>2</v></c><c r="B2"><f t="shared" si="0"/><v>4</v></c></row>'
        '<row r="3"><c r="A3"><v>3</v></c><c r="B3"><f t="shared" si="0"/><v>6</v></c></row>'
    )
    data = one_sheet(sheet_data)
    assert mismatches(qv, data) == []
    _, formulas = grids(qv, data, False)["Sheet1"]
    assert formulas == [{"cell_ref": "B1", "formula": "A1*2"}]
    assert openpyxl.load_workbook(io.BytesIO(data))["Sheet1"]["B1"].value == "=A1*2"
