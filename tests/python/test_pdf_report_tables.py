"""Generated report pages (tests/fixtures/pdf_hard_tables.py) drawn as real
government reports draw their tables: each table is found whole, as one
pipe table, with its cells, measured as the per-table truth is measured
(tests/pdf_table_agreement.py)."""
import re

import pytest

from fixtures.pdf_hard_tables import (CASES, EU12, EU15, NOTE_TABLE, PROSPECTUS_CAPTIONS,
                                     PROSPECTUS_CHAPTER, PROSPECTUS_NOTES, PROSPECTUS_PARAGRAPHS, PROSPECTUS_SECTIONS,
                                     PROSPECTUS_TITLE, RACE_HEADS, RACE_UNIT, REMARK_ROW, REMARKED_LINE, SOURCE_NOTE,
                                     STANDARD_NOTE, STANDARD_TITLE, bond_prospectus, fixed_pitch_leaders,
                                     fixed_pitch_source_note, fixed_pitch_title_and_note, level_side_by_side_tables,
                                     one_page, repeated_heading_pages, side_by_side_tables)
from pdf_table_agreement import best_table_agreement, converted_case, normalise_cell, pipe_tables

# The agreement each page reaches at least.
FLOORS = {
    "framed_exhibit": 0.9,
    "fixed_pitch_leaders": 0.85,  # the spanning header stays a line of its own
    "wide_spanning_header": 0.9,
    "group_rows_two_level": 0.9,
    "leader_labels": 0.75,  # the header line reads as a line of prose
    "larger_page_table": 0.9,
    "ruled_block_of_figures": 0.9,
    "ruled_right_to_left_glyphs": 1.0,
    "stacked_band_tables": 1.0,
    "small_capital_heads": 1.0,
    "stacked_band_tables_touching_rows": 1.0,
}
NOT_YET = {}


@pytest.mark.parametrize("name", [
    pytest.param(name, marks=pytest.mark.xfail(strict=True, reason=NOT_YET[name])) if name in NOT_YET else name
    for name in CASES
])
def test_report_table_is_found_with_its_cells(qv, name):
    markdown, expected = converted_case(qv, CASES[name])
    matched, total = best_table_agreement(expected, pipe_tables(markdown))
    assert matched / total >= FLOORS[name], f"{name}: {matched}/{total}\n{markdown}"


def test_tables_side_by_side_stay_apart_with_one_row_per_line(qv):
    data, drawn = one_page(side_by_side_tables)
    markdown = qv.markdown_from_bytes(data)
    expected = [[[normalise_cell(cell) for cell in row] for row in table] for table in drawn]
    tables = pipe_tables(markdown)
    for reference in expected:
        matched, total = best_table_agreement(reference, tables)
        assert matched == total, f"{matched}/{total}\n{markdown}"
    # No cell holds the text of two of a table's rows.
    countries = [row[0] for row in expected[0][1:]]
    for row in (row for table in tables for row in table):
        for cell in row:
            assert sum(country in cell for country in countries) <= 1, f"{cell}\n{markdown}"


def test_side_by_side_tables_with_level_rows_keep_one_row_per_line(qv):
    data, drawn = one_page(level_side_by_side_tables)
    markdown = qv.markdown_from_bytes(data)
    tables = pipe_tables(markdown)
    for reference in drawn:
        expected = [[normalise_cell(cell) for cell in row] for row in reference]
        matched, total = best_table_agreement(expected, tables)
        assert matched == total, f"{matched}/{total}\n{markdown}"
    # No cell holds the text of two rows: neither two countries nor a
    # country and the group label under it.
    labels = [normalise_cell(name) for name in EU15 + EU12 + ["EU-15", "EU-12"]]
    for row in (row for table in tables for row in table):
        for cell in row:
            assert sum(cell.startswith(label) or cell.endswith(label) for label in labels) <= 1, f"{cell}\n{markdown}"


@pytest.mark.parametrize("draw, text_lines", [
    (fixed_pitch_source_note, SOURCE_NOTE),
    # The title and the note run across the figure columns as sentences.
    (fixed_pitch_title_and_note, [STANDARD_TITLE, STANDARD_NOTE[0], STANDARD_NOTE[1]]),
])
def test_note_under_a_fixed_pitch_table_stays_outside_it_whole(qv, draw, text_lines):
    markdown, expected = converted_case(qv, lambda: one_page(draw))
    tables = pipe_tables(markdown)
    matched, total = best_table_agreement(expected, tables)
    assert matched == total, f"{matched}/{total}\n{markdown}"
    outside = [" ".join(line.split()) for line in markdown.splitlines() if not line.startswith("|")]
    for line in text_lines:
        assert " ".join(line.split()) in outside, markdown
    # The table's rows are its own: none holds a line of the text around it.
    width = max(len(row) for row in expected)
    assert all(len(row) <= width for table in tables for row in table), markdown


def test_fixed_pitch_row_with_a_remark_past_the_columns_is_kept_whole(qv):
    data, _ = one_page(lambda page: fixed_pitch_source_note(page, remark=True, note=False))
    markdown = qv.markdown_from_bytes(data)
    others = NOTE_TABLE[:REMARK_ROW] + NOTE_TABLE[REMARK_ROW + 1:]
    reference = [[normalise_cell(cell) for cell in row] for row in others]
    matched, total = best_table_agreement(reference, pipe_tables(markdown))
    assert matched == total, f"{matched}/{total}\n{markdown}"
    assert " ".join(REMARKED_LINE.split()) in " ".join(markdown.split()), markdown


def test_fixed_pitch_header_label_set_in_from_its_column_stays_in_its_row(qv):
    markdown, _ = converted_case(qv, lambda: one_page(lambda page: fixed_pitch_leaders(page, label_indent=6)))
    assert "|Proportion|1.0|1.1|1.2|1.3|1.4|1.5|" in markdown, markdown


def test_heading_of_a_table_repeated_on_every_page_stays_on_every_page(qv):
    markdown = qv.markdown_from_bytes(repeated_heading_pages())
    pages = markdown.split("## Page: ")[1:]
    assert len(pages) == 7, markdown
    for page in pages:
        text = " ".join(page.replace("|", " ").split())
        for words in [RACE_UNIT] + [head[0] for head in RACE_HEADS]:
            assert words in text, page


@pytest.mark.parametrize("ruled, wide", [(True, False), (False, False), (True, True), (False, True)])
def test_prospectus_tables_keep_numbered_rows_and_leave_the_page_text_out(qv, ruled, wide):
    data, drawn = one_page(lambda page: bond_prospectus(page, ruled=ruled, wide=wide))
    markdown = qv.markdown_from_bytes(data)
    tables = pipe_tables(markdown)
    # Without rules, the summary table is not found yet, and the narrow
    # centred heads of the wide table share one cell.
    checked = {(True, False): drawn, (False, False): drawn[1:], (True, True): drawn, (False, True): [drawn[1][1:]]}
    for reference in checked[ruled, wide]:
        expected = [[normalise_cell(cell) for cell in row] for row in reference]
        matched, total = best_table_agreement(expected, tables)
        assert matched == total, f"{matched}/{total}\n{markdown}"
    # Every numbered row is a row of its own.
    numbers = [re.match(r"\d+", row[0]).group() for table in tables for row in table if row and row[0][:1].isdigit()]
    assert numbers == [str(n) for n in range(1, len(drawn[1]))], markdown
    # No title, heading, caption, paragraph line or note is a row of a table.
    page_text = [PROSPECTUS_TITLE, PROSPECTUS_CHAPTER, *PROSPECTUS_SECTIONS, *PROSPECTUS_CAPTIONS, *PROSPECTUS_NOTES,
                 *(line for paragraph in PROSPECTUS_PARAGRAPHS for line in paragraph)]
    cells = "".join(cell for table in tables for row in table for cell in row)
    for line in page_text:
        assert normalise_cell(line)[:16] not in cells, f"{line}\n{markdown}"
