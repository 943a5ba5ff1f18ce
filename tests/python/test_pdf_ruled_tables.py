"""Ruled tables as report producers draw them (tests/fixtures/pdf_ruled_pages.py):
each table is found whole with its cells in place, each grid of rules is a
table of its own, and the text between tables stays between them."""
import pytest

from fixtures.pdf_ruled_pages import CASES, CHART_BARS, FLOW_LABELS, NOTE, SMALL_TABLES, chart_beside_tables, one_page
from pdf_table_agreement import normalise_cell, pipe_tables


def tables_of(qv, name):
    data, expected = CASES[name]()
    markdown = qv.markdown_from_bytes(data)
    found = [[[normalise_cell(cell) for cell in row] for row in table] for table in pipe_tables(markdown)]
    wanted = [[[normalise_cell(cell) for cell in row] for row in table] for table in expected]
    return markdown, found, wanted


@pytest.mark.parametrize("name", list(CASES))
def test_each_ruled_table_is_found_whole(qv, name):
    markdown, found, wanted = tables_of(qv, name)
    assert found == wanted, markdown


def test_text_between_two_ruled_tables_stays_between_them(qv):
    markdown, _, _ = tables_of(qv, "two_tables_with_a_note")
    note = markdown.index(NOTE)
    assert markdown.index("|Polytechnics|") < note < markdown.index("|Bolts|"), markdown
    assert markdown.count(NOTE) == 1, markdown


def test_a_diagram_is_written_as_text(qv):
    markdown, found, _ = tables_of(qv, "flow_diagram")
    assert found == [], markdown
    for chinese, english in FLOW_LABELS:
        assert markdown.count(chinese) == 1 and markdown.count(english) == 1, markdown


def test_text_painted_twice_on_itself_is_read_once(qv):
    data, _ = one_page(chart_beside_tables)
    markdown = qv.markdown_from_bytes(data)
    for name, _ in CHART_BARS:
        assert markdown.count(name) == 1, markdown
    found = pipe_tables(markdown)
    for table in SMALL_TABLES:
        assert [[normalise_cell(cell) for cell in row] for row in table] in found, markdown
