"""Markdown of spreadsheet packages: sheet by sheet from the worksheet grids.
(Whole outputs of small workbooks are golden files in tests/golden/.)"""
import pytest

from fixtures.render_workbooks import date_styles_xml, workbook

PLAIN = dict(include_frontmatter=False)
NO_HEADER = dict(include_frontmatter=False, use_first_row_as_header=False)
HUMAN = "human"
COMPACT = "compact"


def md(qv, content, **settings):
    return qv.markdown_from_bytes(content, **settings)


def test_workbook_without_sheets_is_the_marker_comment_alone(qv):
    assert md(qv, workbook([])) == (
        "<!-- quorvane: kind=xlsx profile=compact first_row_as_header=true formulas=true "
        "headers_footers=true properties=false -->\n\n")


@pytest.mark.parametrize("style", [HUMAN, COMPACT])
def test_sheet_without_cells_is_one_empty_cell(qv, style):
    assert md(qv, workbook([("name", [])]), markdown_style=style, **PLAIN) == (
        "## Sheet: name\n\n### Table 1 (rows 1\u20131, cols A\u2013A)\n|  |\n| --- |\n\n")


TRIM_CASES = [
    # rows, style, expected table part after the heading
    ([["a", "", ""], ["", "", ""]], COMPACT,
     "### Table 1 (rows 1\u20131, cols A\u2013A)\n| Col1 |\n| --- |\n| a |\n\n"),
    ([["a", "", ""], ["", "", ""]], HUMAN,
     "### Table 1 (rows 1\u20132, cols A\u2013C)\n| Col1 | Col2 | Col3 |\n| --- | --- | --- |\n"
     "| a |  |  |\n|  |  |  |\n\n"),
    ([["", "b"], ["", ""]], COMPACT,
     "### Table 1 (rows 1\u20131, cols A\u2013B)\n| Col1 | Col2 |\n| --- | --- |\n|  | b |\n\n"),
    # an empty row between filled ones stays
    ([["x"], [""], ["y"]], COMPACT,
     "### Table 1 (rows 1\u20133, cols A\u2013A)\n| Col1 |\n| --- |\n| x |\n|  |\n| y |\n\n"),
    ([["", ""], ["", ""]], COMPACT, "### Table 1 (rows 1\u20131, cols A\u2013A)\n|  |\n| --- |\n\n"),
]


@pytest.mark.parametrize("rows,style,expected", TRIM_CASES)
def test_compact_profile_trims_trailing_rows_and_columns(qv, rows, style, expected):
    assert md(qv, workbook([("S", rows)]), markdown_style=style, **NO_HEADER) == "## Sheet: S\n\n" + expected


def test_first_row_header_with_a_single_row_has_no_data_row(qv):
    assert md(qv, workbook([("S", [["h1", "h2"]])]), **PLAIN) == (
        "## Sheet: S\n\n### Table 1 (rows 1\u20131, cols A\u2013B)\n| h1 | h2 |\n| --- | --- |\n\n")


def test_table_number_is_the_sheet_position(qv):
    text = md(qv, workbook([("One", [["1"]]), ("Two", [["2"]])]), **PLAIN)
    assert "## Sheet: Two\n\n### Table 2 (rows 1\u20131, cols A\u2013A)\n| 2 |\n| --- |\n\n" in text


def test_date_styled_numbers_show_their_date(qv):
    # Style 1 is a date format, style 0 General: only the date changes form.
    content = workbook([("S", [[45292, 45292]], {(0, 0): 1, (0, 1): 0})], styles_xml=date_styles_xml())
    assert md(qv, content, **PLAIN).endswith("| 2024-01-01 | 45292 |\n| --- | --- |\n\n")


def test_formulas_switch_on_a_sheet_without_formulas_adds_nothing(qv):
    assert md(qv, workbook([("S", [["1"]])]), **PLAIN).endswith("| 1 |\n| --- |\n\n")


def test_properties_switch_without_property_parts_writes_no_block(qv):
    assert md(qv, workbook([]), include_document_properties=True, **PLAIN) == ""


def test_malformed_last_sheet_fails_the_whole_call(qv):
    content = workbook([("Good", [["1"]]), ("Bad", [])], raw_sheets={1: "<worksheet><sheetData><row></sheetData></worksheet>"})
    with pytest.raises(ValueError) as failure:
        md(qv, content)
    assert str(failure.value).startswith("XML parse error: ")
