"""The table-structure scoring of bench/pdf_icdar_structure.py on a hand-made
document of two tables: relations between neighbouring filled cells (empty
cells skipped, a spanning cell related in every row and column it covers),
tables paired by content whatever their order, and a table the truth does
not have costing precision only in the document's figure."""
import collections
import sys

import pytest

from conftest import ROOT

sys.path.insert(0, str(ROOT / "bench"))
import pdf_icdar_structure as structure  # noqa: E402

TRUTH = """<?xml version="1.0" encoding="UTF-8"?>
<document>
  <table id="1">
    <region id="1" page="1" row-increment="0" col-increment="0">
      <cell id="1" start-row="0" start-col="0"><content>Unit  price</content></cell>
      <cell id="2" start-row="0" start-col="1" end-row="0" end-col="2"><content>Q1-Q2</content></cell>
      <cell id="3" start-row="1" start-col="0"><content>A</content></cell>
      <cell id="4" start-row="1" start-col="1"><content>1</content></cell>
      <cell id="5" start-row="1" start-col="2"><content>2</content></cell>
    </region>
  </table>
  <table id="2">
    <region id="1" page="2" row-increment="0" col-increment="0">
      <cell id="1" start-row="0" start-col="0"><content>x</content></cell>
      <cell id="2" start-row="0" start-col="1"><content>y</content></cell>
      <cell id="3" start-row="1" start-col="0"><content/></cell>
      <cell id="4" start-row="1" start-col="1"><content>z</content></cell>
    </region>
  </table>
</document>
"""

# The second truth table first; the first with its spanning cell written in
# one column; then a table the truth does not have.
MARKDOWN = """| x | y |
|---|---|
|  | z |

Some text between the tables.

| **Unit Price** | Q1-Q2 |  |
|:---|---:|---|
| A | 1 | 2 |

| junk | more |
|---|---|
"""


@pytest.fixture
def truth(tmp_path):
    path = tmp_path / "truth.xml"
    path.write_text(TRUTH, encoding="utf-8")
    return structure.read_structure(path)


def test_relations_skip_empty_cells_and_follow_spans(truth):
    first, second = (structure.adjacency(table.cells) for table in truth)
    assert first == collections.Counter({
        ("unitprice", "q1-q2", "right"): 1, ("unitprice", "a", "below"): 1,
        ("q1-q2", "1", "below"): 1, ("q1-q2", "2", "below"): 1,
        ("a", "1", "right"): 1, ("1", "2", "right"): 1})
    assert second == collections.Counter({("x", "y", "right"): 1, ("y", "z", "below"): 1})
    assert [table.pages for table in truth] == [[1], [2]]


def test_tables_paired_by_content_and_scored(truth):
    score = structure.score_document(truth, MARKDOWN)
    assert score.found_tables == 3
    first, second = score.tables
    # The span written in one column loses its relation to the cell under
    # its second column; every cell is still in its row, in order.
    assert (first.relations.shared, first.relations.truth, first.relations.found) == (5, 6, 5)
    assert (first.cells_matched, first.cells_total) == (5, 5)
    assert (second.relations.shared, second.relations.truth, second.relations.found) == (2, 2, 2)
    assert (second.cells_matched, second.cells_total) == (3, 3)
    # The document pools every table: the extra table's relation is found
    # but not true.
    assert (score.relations.shared, score.relations.truth, score.relations.found) == (7, 8, 8)
    assert score.relations.f1 == pytest.approx(7 / 8)
    # The document's cell figure aligns all rows in order, as the CSV figure
    # does: the tables written in swapped order cannot both match.
    assert (score.cells_matched, score.cells_total) == (5, 8)


def test_a_missed_table_scores_nothing(truth):
    score = structure.score_document(truth, "| x | y |\n|---|---|\n|  | z |\n")
    assert score.tables[0].relations.shared == 0 and score.tables[0].cells_matched == 0
    assert (score.relations.shared, score.relations.truth, score.relations.found) == (2, 8, 2)
    assert score.relations.precision == 1.0 and score.relations.recall == pytest.approx(0.25)
