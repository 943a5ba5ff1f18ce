"""Generated table pages (tests/fixtures/pdf_tables.py), one kind of table per
page: each table is found with its cells, measured with the agreement of
tests/pdf_table_agreement.py, and the text around it is written once."""
import pytest

import collections
import re

from fixtures.pdf_tables import CASES, PARAGRAPH, fee_schedule_over_a_page_break, one_page, run_past_the_grid
from pdf_table_agreement import agreement, converted_case, pipe_table_rows, split_pipe_row

NOT_YET: dict[str, str] = {}


@pytest.mark.parametrize("name", [
    pytest.param(name, marks=pytest.mark.xfail(strict=True, reason=NOT_YET[name])) if name in NOT_YET else name
    for name in CASES
])
def test_generated_table_is_found_with_its_cells(qv, name):
    markdown, expected = converted_case(qv, CASES[name])
    matched, total = agreement(expected, pipe_table_rows(markdown))
    assert matched / total >= 0.95, f"{name}: {matched}/{total}\n{markdown}"


@pytest.mark.parametrize("name", ["thin_rect_rules", "table_under_paragraph", "stacked_per_cell_tables"])
def test_prose_beside_a_table_is_written_once_outside_it(qv, name):
    markdown, _ = converted_case(qv, CASES[name])
    table_text = "\n".join(line for line in markdown.splitlines() if line.startswith("|"))
    for line in PARAGRAPH:
        assert line not in table_text, markdown
        assert markdown.count(line) >= 1, markdown
    last = PARAGRAPH[-1]
    assert markdown.count(last) == (2 if name == "thin_rect_rules" else 1), markdown


def test_cell_marks_and_backslashes_stay_inside_their_cells(qv):
    data, drawn = CASES["marks_in_cells"]()
    markdown = qv.markdown_from_bytes(data)
    assert "|North\\*|12|C:\\data\\ |4,210\\*\\*|" in markdown, markdown
    assert "|South|9|D:\\ |3,075|" in markdown, markdown
    rows = [split_pipe_row(line) for line in markdown.splitlines() if line.startswith("|") and "---" not in line]
    assert rows == drawn, markdown


@pytest.mark.parametrize("name", ["group_rows_across_report", "group_rows_in_report_column"])
def test_group_label_rows_stay_rows_of_their_own_in_a_report(qv, name):
    markdown, _ = converted_case(qv, CASES[name])
    assert "|Sex||||" in markdown and "|Age group||||" in markdown, markdown
    assert "|Male|187,402|98.7|(98.2-99.1)|" in markdown, markdown
    outside = "\n".join(line for line in markdown.splitlines() if not line.startswith("|"))
    assert "200,915" not in outside and "Age group" not in outside, markdown
    assert "registry" in outside, markdown


def test_run_cut_at_column_rules_keeps_its_words_past_the_grid(qv):
    markdown, expected = converted_case(qv, lambda: one_page(run_past_the_grid))
    matched, total = agreement(expected, pipe_table_rows(markdown))
    assert matched / total >= 0.95, markdown
    assert "(provisional)" in markdown, markdown


def words_of(text):
    return collections.Counter(re.findall(r"[\w.,:]*\w", text))


def test_rows_that_all_read_as_numbered_items_keep_their_words(qv):
    """The ruled rows on the second page all begin with "(3)" or "3)", which
    a pipe table sets under itself as notes; with no other row left no
    table is written, and their words are written as running text."""
    data, drawn = fee_schedule_over_a_page_break()
    markdown = qv.markdown_from_bytes(data)
    written = words_of("\n".join(line for line in markdown.splitlines() if not line.startswith("## Page:")))
    for word, count in words_of("\n".join(drawn)).items():
        assert written[word] == count, f"{word!r}: {written[word]} of {count}\n{markdown}"
