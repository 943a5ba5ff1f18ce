"""Worksheets read into the tables form of the IR (extract_tables_ir_json)."""
import io
import json
import re
import zipfile

import pytest

from fixtures.xlsx_builder import one_sheet, shared_strings_part, styles_part, workbook, worksheet

EN = "\u2013"
DATE_TEXT = re.compile(r"^(\d{4}-\d{2}-\d{2}|\d{2}:\d{2})")


def tables(qv, data, **kwargs):
    return json.loads(qv.extract_tables_ir_json(data, **kwargs))


def grid_of(sheet):
    [table] = sheet["tables"]
    return [[cell["content"][0]["inlines"][0]["Text"] for cell in row] for row in table["rows"]]


def first_grid(qv, data, **kwargs):
    return grid_of(tables(qv, data, **kwargs)["sheets"][0])


def cell(ref, value=None, t=None, s=None, extra=""):
    attrs = f' r="{ref}"' if ref else ""
    attrs += f' t="{t}"' if t else ""
    attrs += f' s="{s}"' if s is not None else ""
    inner = extra + (f"<v>{value}</v>" if value is not None else "")
    return f"<c{attrs}>{inner}</c>"


@pytest.mark.parametrize(
    "sheet_data,rows",
    [
        # Empty rows and columns between occupied ones are kept.
        (f'<row r="1">{cell("A1", 1)}</row><row r="3">{cell("C3", 2)}</row>',
         [["1", "", ""], ["", "", ""], ["", "", "2"]]),
        # The grid starts at the first occupied row and column.
        (f'<row r="3">{cell("C3", 1)}</row><row r="4">{cell("D4", 2)}</row>', [["1", ""], ["", "2"]]),
        # A styled empty cell occupies its place.
        ('<row r="2"><c r="B2" s="3"/></row>', [[""]]),
        # Rows and cells without r continue from the previous ones.
        (f'<row r="5">{cell(None, "a")}{cell(None, "b")}</row><row>{cell(None, "c")}</row>',
         [["a", "b"], ["c", ""]]),
        # An empty row element moves the row counter on.
        (f'<row r="9">{cell(None, "a")}</row><row r="10"/><row>{cell(None, "b")}</row>',
         [["a"], [""], ["b"]]),
        # Lower-case letters and "$" are read; invalid references fall back to the counters.
        (f'<row r="2">{cell("a3", "x")}{cell("$B$3", "y")}</row>', [["x", "y"]]),
        (f'<row r="1">{cell("A0", "p")}{cell("3", "q")}{cell("AB", "r")}</row>', [["p", "q", "r"]]),
        # The later of two cells at one place stands.
        (f'<row r="1">{cell("A1", "old")}{cell("A1", "new")}</row>', [["new"]]),
        # Rows may arrive in any order.
        (f'<row r="3">{cell("A3", "c")}</row><row r="1">{cell("A1", "a")}</row>', [["a"], [""], ["c"]]),
    ],
)
def test_grid_layout(qv, sheet_data, rows):
    assert first_grid(qv, one_sheet(sheet_data)) == rows


def test_caption_headers_and_document_shape(qv):
    data = one_sheet(f'<row r="3">{cell("C3", 1)}</row><row r="4">{cell("D4", 2)}</row>')
    document = tables(qv, data)
    assert document["kind"] == "Xlsx" and document["properties"] is None
    assert document["slides"] == [] and document["sections"] == [] and "pdf" not in document
    [sheet] = document["sheets"]
    assert sheet["name"] == "Sheet1" and sheet["hyperlinks"] == []
    [table] = sheet["tables"]
    assert table["caption"] == f"Table 1 (rows 1{EN}2, cols A{EN}B)"
    assert table["headers"] == ["Col1", "Col2"] and table["synthetic_headers"] is True


def test_sheet_without_cells_is_one_empty_cell(qv):
    document = tables(qv, workbook([("A", worksheet("")), ("B", worksheet('<row r="1"/>')), ("C", None)]))
    for position, sheet in enumerate(document["sheets"], start=1):
        [table] = sheet["tables"]
        assert table["caption"] == f"Table {position} (rows 1{EN}1, cols A{EN}A)"
        assert table["headers"] == ["Col1"] and grid_of(sheet) == [[""]]


STRINGS = shared_strings_part(["<t>zero</t>", "<r><t>Hello </t></r><r><t>World</t></r>", None,
                               '<t>\u6f22</t><rPh sb="0" eb="1"><t>\u304b\u3093</t></rPh>', "<t xml:space=\"preserve\"> pad </t>"])


@pytest.mark.parametrize(
    "xml,text",
    [
        (cell("A1", "1", t="b"), "true"),
        (cell("A1", " 1 ", t="b"), "true"),
        (cell("A1", "0", t="b"), "false"),
        (cell("A1", "TRUE", t="b"), "false"),
        (cell("A1", "2", t="b"), "false"),
        (cell("A1", "#DIV/0!", t="e"), "#DIV/0!"),
        (cell("A1", "1", t="s"), "Hello World"),
        (cell("A1", "2", t="s"), ""),  # an empty si keeps later indexes aligned
        (cell("A1", "3", t="s"), "\u6f22"),  # the phonetic reading is not part of the text
        (cell("A1", "4", t="s"), " pad "),
        (cell("A1", "7", t="s"), ""),  # out of range: no string, an empty cell
        (cell("A1", "x", t="s"), "x"),
        (cell("A1", "a &amp; b", t="str"), "a & b"),
        (cell("A1", t="inlineStr", extra="<is><r><t>Hel</t></r><r><t>lo</t></r></is>"), "Hello"),
        (cell("A1", t="inlineStr", extra='<is><r><t>\u6f22</t></r><r><t>\u5b57</t></r>'
                                         '<rPh sb="0" eb="2"><t>\u304b\u3093\u3058</t></rPh></is>'), "\u6f22\u5b57"),
        (cell("A1", "0", t="s", extra="<is><t>ignored</t></is>"), "zero"),
        (cell("A1", "2024-01-01T00:00:00", t="d"), "2024-01-01T00:00:00"),
        (cell("A1", " 12 "), " 12 "),
        (cell("A1", "abc"), "abc"),
        (cell("A1", ""), ""),
        (cell("A1", "   "), ""),
        ('<c r="A1"><v><![CDATA[5<6]]></v></c>', "5<6"),
        # Without style awareness a date-formatted number still shows its date.
        (cell("A1", "45292", s=1), "2024-01-01"),
    ],
)
def test_cell_text(qv, xml, text):
    data = one_sheet(f'<row r="1">{xml}</row>', shared_strings=STRINGS, styles=styles_part(xf_ids=[0, 14]))
    assert first_grid(qv, data) == [[text]]


@pytest.mark.parametrize(
    "num_fmt,value,text",
    [
        ((22, None), "45292.75", "2024-01-01 18:00"),
        ((14, None), "45292", "2024-01-01"),
        ((164, "yyyy-mm-dd hh:mm:ss"), "45292.5", "2024-01-01 12:00:00"),
        ((164, "yyyy-mm-dd hh:mm"), "45292.999999", "2024-01-02 00:00"),
        # The 1900 system shows serials 1 to 59 a day after the calendar count
        # (serial 1 is 1900-01-01) and serial 60 as its 29 February.
        ((14, None), "1", "1900-01-01"),
        ((14, None), "59", "1900-02-28"),
        ((14, None), "60", "1900-02-29"),
        ((22, None), "60.5", "1900-02-29 12:00"),
        ((14, None), "61", "1900-03-01"),
        # Day 0 is no day ("0 January 1900" in the spreadsheet): as stored.
        ((14, None), "0", "0"),
        ((22, None), "0.5", "0.5"),
        ((22, None), "0.9999999", "1900-01-01 00:00"),
        ((21, None), "0.5", "12:00:00"),
        ((164, "0.0%"), "0.1234", "12.3%"),
        ((10, None), "1", "100.00%"),
        ((164, '"$"#,##0.00'), "-1234", "$-1,234.00"),
        ((164, "[$\u20ac-407]#,##0.00"), "1234.5", "\u20ac1,234.50"),  # the code's own symbol
        ((4, None), "1234567.891", "1,234,567.89"),
        ((2, None), "-0.001", "0.00"),
        ((1, None), "2.5", "2"),
        ((0, None), "1234.5000", "1234.5000"),  # General keeps the stored text
        ((49, None), "007", "007"),
        ((14, None), "not a number", "not a number"),
    ],
)
def test_style_aware_values(qv, num_fmt, value, text):
    num_id, code = num_fmt
    styles = styles_part(num_fmts=[(num_id, code)] if code else [], xf_ids=[0, num_id])
    data = one_sheet(f'<row r="1">{cell("A1", value, s=1)}</row>', styles=styles)
    assert first_grid(qv, data, style_aware_values=True) == [[text]]
    # Without style awareness only dates take their format's form.
    assert first_grid(qv, data) == [[text if DATE_TEXT.match(text) else value]]


@pytest.mark.parametrize("style_aware", [False, True])
def test_dates_in_the_1904_system(qv, style_aware):
    data = one_sheet(f'<row r="1">{cell("A1", "0", s=1)}{cell("B1", "43830", s=1)}</row>',
                     styles=styles_part(xf_ids=[0, 14]), workbook_pr='<workbookPr date1904="true"/>')
    assert first_grid(qv, data, style_aware_values=style_aware) == [["1904-01-01", "2024-01-01"]]


@pytest.mark.parametrize("workbook_pr,serial", [("", "45292.75"), ('<workbookPr date1904="1"/>', "43830.75")],
                         ids=["1900", "1904"])
def test_dates_read_the_same_on_every_road(qv, workbook_pr, serial):
    # Style 1 is a date with time, style 2 a percentage, no style General:
    # only the date takes its format's form.
    row = cell("A1", serial, s=1) + cell("B1", "0.25", s=2) + cell("C1", serial)
    data = one_sheet(f'<row r="1">{row}</row>', styles=styles_part(xf_ids=[0, 22, 10]), workbook_pr=workbook_pr)
    expected = ["2024-01-01 18:00", "0.25", serial]
    assert first_grid(qv, data) == [expected]
    assert grid_of(json.loads(qv.extract_ir_json(data))["sheets"][0]) == [expected]
    assert "\n| " + " | ".join(expected) + " |\n" in qv.markdown_from_bytes(data)
    docling = json.loads(qv.docling_from_bytes(data))
    assert [c["text"] for c in docling["tables"][0]["data"]["table_cells"]] == expected


THIRTY_HOURS_FIVE = 1 + 365 / 1440
# (format code, value openpyxl writes, stored text put in its place or None,
# text without style awareness, text with it); None as the code is General.
AS_THE_SPREADSHEET_SHOWS = [
    # Date codes whose separators are quoted or escaped, or that hold one part.
    ('m"/"d', 44949, None, "2023-01-23", "2023-01-23"),
    ("mmm\\ d", 44949, None, "2023-01-23", "2023-01-23"),
    ("mmmm", 44949, None, "2023-01-23", "2023-01-23"),
    ("D", 44949, None, "2023-01-23", "2023-01-23"),
    # Times alone, minutes read as minutes, elapsed hours counted in full.
    ("h:mm", 0.5729166666666666, None, "13:45", "13:45"),
    ("h:mm:ss AM/PM", 49530 / 86400, None, "13:45:30", "13:45:30"),
    # A time of day writes the parts its code names, in its order; AM/PM
    # formats keep the 24-hour time.
    ("mm:ss", 49530 / 86400, None, "45:30", "45:30"),
    ("ss", 49530 / 86400, None, "30", "30"),
    ("h AM/PM", 49530 / 86400, None, "13", "13"),
    ("[mm]:ss", THIRTY_HOURS_FIVE, None, "1805:00", "1805:00"),
    ("[h]:mm", THIRTY_HOURS_FIVE, None, "30:05", "30:05"),
    ("[hh]:mm:ss", THIRTY_HOURS_FIVE, None, "30:05:00", "30:05:00"),
    # Numbers stored with 17 significant digits.
    ("0.0%", 0.963, "0.96299999999999997", "0.963", "96.3%"),
    ("0.00", 12.344, "12.343999999999999", "12.344", "12.34"),
    (None, 12.344, "12.343999999999999", "12.344", "12.344"),
    (None, 1e-6, "9.9999999999999995E-7", "1E-6", "1E-6"),
]
# Cells whose text stays as it was.
AS_BEFORE = [
    ("yyyy-mm-dd hh:mm", 45292.75, None, "2024-01-01 18:00", "2024-01-01 18:00"),
    ('#,##0.0 "h"', 1.75, None, "1.75", "1.8"),
    (None, 1.6900000000000002, "1.6900000000000002", "1.6900000000000002", "1.6900000000000002"),
    (None, 1.0, "1.0", "1.0", "1.0"),
    (None, 12345678901234567890, "12345678901234567890", "12345678901234567890", "12345678901234567890"),
]


def openpyxl_column(cases):
    """A workbook written by openpyxl with one case per row of column A, each
    cell's stored text then replaced where a case gives one."""
    openpyxl = pytest.importorskip("openpyxl")
    book = openpyxl.Workbook()
    for row, (code, value, *_) in enumerate(cases, start=1):
        target = book.active.cell(row=row, column=1, value=value)
        target.number_format = code or "General"
    written = io.BytesIO()
    book.save(written)
    source = zipfile.ZipFile(written)
    result = io.BytesIO()
    with zipfile.ZipFile(result, "w", zipfile.ZIP_DEFLATED) as out:
        for item in source.infolist():
            data = source.read(item.filename)
            if item.filename == "xl/worksheets/sheet1.xml":
                for row, (_, _, stored, *_) in enumerate(cases, start=1):
                    if stored is not None:
                        pattern = rb'(<c r="A%d"[^>]*>)<v>[^<]*</v>' % row
                        data, count = re.subn(pattern, rb"\g<1><v>" + stored.encode() + b"</v>", data)
                        assert count == 1
            out.writestr(item, data)
    return result.getvalue()


@pytest.mark.parametrize("cases", [AS_THE_SPREADSHEET_SHOWS, AS_BEFORE], ids=["shown", "kept"])
def test_cells_read_as_the_spreadsheet_shows_them_on_every_road(qv, cases):
    data = openpyxl_column(cases)
    plain = [case[3] for case in cases]
    styled = [case[4] for case in cases]
    assert [row[0] for row in first_grid(qv, data)] == plain
    assert [row[0] for row in first_grid(qv, data, style_aware_values=True)] == styled
    assert [row[0] for row in grid_of(json.loads(qv.extract_ir_json(data))["sheets"][0])] == plain
    markdown = qv.markdown_from_bytes(data, use_first_row_as_header=False)
    assert [line[2:-2] for line in markdown.splitlines() if line.startswith("| ")][2:] == plain
    docling = json.loads(qv.docling_from_bytes(data))
    assert [c["text"] for c in docling["tables"][0]["data"]["table_cells"]] == plain


def test_style_index_without_styles_part_keeps_the_value(qv):
    data = one_sheet(f'<row r="1">{cell("A1", "45292", s=5)}</row>')
    assert first_grid(qv, data, style_aware_values=True) == [["45292"]]


@pytest.mark.parametrize("flag,is_1904", [("1", True), ("TRUE", True), ("true", True), ("yes", False),
                                          ("on", False), ("true ", False), ("0", False)])
def test_date1904_flag_values(qv, flag, is_1904):
    data = one_sheet(f'<row r="1">{cell("A1", "1", s=1)}</row>', styles=styles_part(xf_ids=[0, 14]),
                     workbook_pr=f'<workbookPr date1904="{flag}"/>')
    assert first_grid(qv, data, style_aware_values=True) == [["1904-01-02" if is_1904 else "1900-01-01"]]


def test_formulas(qv):
    master = '<f t="shared" ref="A8:A9" si="0">B8*2</f>'
    dependent = '<f t="shared" si="0"/>'
    sheet_data = (
        f'<row r="7">{cell("D7", 6, extra="<f>  =SUM(A1:A3) </f>")}{cell("E7", 1, extra="<f>   </f>")}</row>'
        f'<row r="8">{cell("A8", 2, extra=master)}</row>'
        f'<row r="9">{cell("A9", 4, extra=dependent)}</row>'
        f'<row r="10">{cell("A10", "x", extra="<f>A1</f>")}{cell("A10", "y", extra="<f>A2</f>")}</row>'
    )
    [sheet] = tables(qv, one_sheet(sheet_data))["sheets"]
    assert sheet["formulas"] == [
        {"cell_ref": "D7", "formula": "SUM(A1:A3)"},
        {"cell_ref": "A8", "formula": "B8*2"},
        {"cell_ref": "A10", "formula": "A1"},
        {"cell_ref": "A10", "formula": "A2"},
    ]


def test_elements_are_matched_by_local_name(qv):
    data = workbook([("S", worksheet('<x:row r="1"><x:c r="A1" t="inlineStr"><x:is><x:t>hi</x:t></x:is></x:c>'
                                     '<x:c r="B1"><x:v>2</x:v></x:c></x:row>', prefix="x"))],
                    sheet_xml=f'<x:sheet xmlns:x="urn:x" name="S" sheetId="1" r:id="rId1"/>')
    assert first_grid(qv, data) == [["hi", "2"]]
    assert qv.extract_sheet_names(data) == ["S"]


def test_streaming_rows_changes_nothing(qv):
    data = one_sheet(f'<row r="1">{cell("A1", 1)}</row>')
    plain = qv.extract_tables_ir_json(data)
    assert qv.extract_tables_ir_json(data, streaming_rows=True) == plain
    assert qv.extract_tables_ir_json(data, False, True, False) == plain
    assert '"properties":null' in plain


def test_document_properties_keyed_by_qualified_names(qv):
    core = ('<cp:coreProperties xmlns:cp="urn:cp" xmlns:dc="urn:dc"><dc:title> My &amp; title </dc:title>'
            '<dc:creator>A</dc:creator><dc:creator>B</dc:creator><cp:keywords/></cp:coreProperties>')
    app = ('<Properties xmlns:vt="urn:vt"><Application>Calc</Application><TitlesOfParts><vt:vector>'
           '<vt:lpstr>One</vt:lpstr><vt:lpstr>Two</vt:lpstr></vt:vector></TitlesOfParts></Properties>')
    data = one_sheet("", core=core, app=app)
    properties = tables(qv, data, include_document_properties=True)["properties"]
    assert properties == {
        "core": {"dc:title": "My & title", "dc:creator": "B"},
        "app": {"Application": "Calc", "vt:lpstr": "Two"},
        "custom": {},
    }
    assert tables(qv, one_sheet(""), include_document_properties=True)["properties"] == {
        "core": {}, "app": {}, "custom": {}}


def test_argument_errors(qv):
    data = one_sheet("")
    with pytest.raises(TypeError):
        qv.extract_tables_ir_json(bytearray(data))
    with pytest.raises(TypeError):
        qv.extract_tables_ir_json(data, 1)
    with pytest.raises(TypeError):
        qv.extract_tables_ir_json(data, include_document_properties=None)
    with pytest.raises(ValueError, match="^ZIP error: "):
        qv.extract_tables_ir_json(b"")


@pytest.mark.parametrize(
    "data,message",
    [
        (workbook([("A", worksheet(""))], extra={}, sheet_xml='<sheet name="A" r:id="rId7"/>'),
         "XML parse error: Missing target for rId7"),
        (one_sheet('<row r="1"><c r="A1"><v>1</v></row>'), "XML parse error: "),
        (one_sheet('<row r="1"><c r="A1"><v>&bogus;</v></c></row>'), "XML parse error: "),
        (one_sheet("", shared_strings="<sst><si><t>a</si></sst>"), "XML parse error: "),
    ],
    ids=["missing sheet target", "unclosed cell", "unknown entity", "unclosed shared string"],
)
def test_reading_errors(qv, data, message):
    with pytest.raises(ValueError) as raised:
        qv.extract_tables_ir_json(data)
    assert str(raised.value).startswith(message)


def test_missing_workbook_part(qv):
    from fixtures.xlsx_builder import zip_parts

    data = zip_parts({"[Content_Types].xml": "<Types/>"})
    with pytest.raises(ValueError, match="^Missing required part: xl/workbook.xml$"):
        qv.extract_tables_ir_json(data)
    assert qv.extract_sheet_names(data) == []


def test_sparse_grid_beyond_the_dense_bound(qv):
    sheet_data = f'<row r="1">{cell("A1", "top")}</row><row r="2000001">{cell("A2000001", "bottom")}</row>'
    assert first_grid(qv, one_sheet(sheet_data)) == [["top"], ["bottom"]]
    far = f'<row r="1">{cell("A1", "a")}</row><row r="1048576">{cell("XFD1048576", "z")}</row>'
    assert first_grid(qv, one_sheet(far)) == [["a", ""], ["", "z"]]


def test_hostile_diagonal_is_refused(qv):
    # 6000 far-apart cells on a diagonal: 36 million cells once laid out.
    sheet_data = "".join(f'<row r="{i * 1000 + 1}"><c r="{col(i * 2 + 1)}{i * 1000 + 1}"><v>1</v></c></row>'
                         for i in range(6000))
    with pytest.raises(ValueError, match=r"^XML parse error: worksheet too large: 36000000 cells$"):
        qv.extract_tables_ir_json(one_sheet(sheet_data))


def col(n):
    letters = ""
    while n:
        n, r = divmod(n - 1, 26)
        letters = chr(65 + r) + letters
    return letters


class TestSheetNames:
    def test_names_in_workbook_order(self, qv):
        data = workbook([("B & C", worksheet("")), ("\u00b5", worksheet(""))])
        assert qv.extract_sheet_names(data) == ["B & C", "\u00b5"]

    def test_prefixed_and_truncated_workbooks(self, qv):
        data = workbook([], sheet_xml='<x:sheet name="One" r:id="rId1"/><sheet name="Two" r:id="rId2"/><she')
        assert qv.extract_sheet_names(data) == ["One", "Two"]

    def test_ir_holds_each_sheets_table(self, qv):
        data = workbook([("One", worksheet(f'<row r="1">{cell("A1", 1)}</row>')), ("Two", worksheet(""))])
        document = json.loads(qv.extract_ir_json(data, ".XLSX "))

        def sheet(name, position, text):
            table = {"caption": f"Table {position} (rows 1{EN}1, cols A{EN}A)", "headers": ["Col1"],
                     "rows": [[{"content": [{"inlines": [{"Text": text}]}]}]], "synthetic_headers": True}
            return {"name": name, "tables": [table], "formulas": [], "hyperlinks": []}

        assert document == {"kind": "Xlsx", "properties": None, "slides": [], "sections": [],
                            "sheets": [sheet("One", 1, "1"), sheet("Two", 2, "")]}

    def test_not_a_package(self, qv):
        with pytest.raises(ValueError, match="^ZIP error: "):
            qv.extract_sheet_names(b"plain text")
