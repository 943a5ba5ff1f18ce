"""Generated report pages (tests/fixtures/pdf_hard_tables.py) drawn as real
government reports draw their tables: each table is found whole, as one
pipe table, with its cells, measured as the per-table truth is measured
(tests/pdf_table_agreement.py)."""
import pytest

from fixtures.pdf_hard_tables import CASES
from pdf_table_agreement import best_table_agreement, converted_case, pipe_tables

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
