"""Our Markdown tables of the corpus PDFs against the CSV reference tables in
corpus/pdf/groundtruth/, with the agreement measure of
tests/pdf_table_agreement.py, and the borderless invoice's tables found.

The floors sit a little below what was measured when they were set
(bench/pdf_table_groundtruth.py prints the figures; bench/RESULTS.md keeps
them). A file falling under its floor means cells we used to get right are
now lost, merged or split."""
import pytest

from pdf_table_agreement import (FOUND, agreement, best_table_agreement, pipe_table_rows, pipe_tables,
                                 read_reference_rows, table_truth_files)

# Measured agreement, then the floor asserted.
FLOORS = {
    "table-icdar-us-020.pdf": 0.90,  # 0.935
    "table-multicolumn-small.pdf": 0.50,  # 0.545: two side-by-side runs of rows written as one wide table
    "table-ruled-no-bounding-frame.pdf": 0.92,  # 0.963
    "table-ruled-spanning-cells.pdf": 0.92,  # 0.954
    "table-ruled-two-tables-chinese.pdf": 0.83,  # 0.862
    "table-stream-disclosure.pdf": 0.94,  # 0.974: rows between colour bands, columns from the text
    "table-stream-indictments.pdf": 0.01,  # 0.019: right-to-left text in visual order, close number columns paired
    "table-stream-voting-record.pdf": 0.97,  # 1.000
}


def test_agreement_measure_on_small_tables():
    reference = [["Name", "", "Total"], ["a", "1", "2"], ["b", "3", "4"]]
    reference = [[cell.casefold() for cell in row] for row in reference]
    cases = [
        # (our Markdown, matched cells out of 8)
        ("|Name||Total|\n|---|---|---|\n|a|1|2|\n|b|3|4|\n", 8),
        ("|Name|Total|\n|---|---|\n|a||1|2|\n|b||3|4|\n", 8),  # spacer column
        ("|Name|Total|\n|---|---|\n|a b|1 3|2 4|\n", 2),  # two rows merged
        ("|b|3|4|\n|---|---|---|\n|a|1|2|\n", 3),  # rows out of order
        ("|a \\| b|1|\n|---|---|\n", 1),  # escaped pipe stays in its cell
        ("no table here\n", 0),
    ]
    for markdown, expected in cases:
        matched, total = agreement(reference, pipe_table_rows(markdown))
        assert (matched, total) == (expected, 8), markdown


@pytest.mark.parametrize("line", [
    "|a\\*\\*|**b**|c\\ |d \\| e|\\[f\\]\\<br\\>|x\\\\|y<br>z|",
    "| a\\*\\* | **b** | c\\ | d \\| e | \\[f\\]\\<br\\> | x\\\\|y<br>z |",
])
def test_markdown_escapes_are_undone_before_comparing(line):
    # Both row forms read as the module's reader reads them: a backslash
    # before a space stays, and two backslashes before a pipe are one
    # backslash and an escaped pipe.
    assert pipe_table_rows(line + "\n") == [["a**", "b", "c\\", "d|e", "[f]<br>", "x\\|yz"]]


def test_each_truth_table_is_scored_against_its_best_matching_table():
    markdown = ("|x|y|\n|---|---|\n|1|2|\n\ntext between\n\n"
                "|*Name*|**Total**|\n|---|---|\n|a|1|\n|b|3|\n")
    tables = pipe_tables(markdown)
    assert tables == [[["x", "y"], ["1", "2"]], [["name", "total"], ["a", "1"], ["b", "3"]]]
    reference = [["name", "total"], ["a", "1"], ["b", "2"]]
    assert best_table_agreement(reference, tables) == (5, 6)
    assert best_table_agreement(reference, []) == (0, 6)


# The per-table truth set (one CSV per table): the mean agreement over its
# tables and how many are found, a little below what was measured.
TRUTH_MEAN_FLOOR = 0.91  # 0.920
TRUTH_FOUND_FLOOR = 105  # 107 of 111


def test_truth_tables_agree_with_our_tables(qv, corpus):
    scores = []
    for pdf, csv_paths in table_truth_files(corpus / "pdf"):
        tables = pipe_tables(qv.markdown_from_bytes(pdf.read_bytes()))
        for index, csv_path in enumerate(csv_paths, 1):
            matched, total = best_table_agreement(read_reference_rows(csv_path), tables)
            scores.append((f"{pdf.name} table {index}", matched / total if total else 0.0))
    if not scores:
        pytest.skip("no per-table truth in the corpus")
    mean = sum(score for _, score in scores) / len(scores)
    found = sum(score >= FOUND for _, score in scores)
    report = "\n".join(f"{name}: {score:.3f}" for name, score in scores)
    assert mean >= TRUTH_MEAN_FLOOR and found >= TRUTH_FOUND_FLOOR, f"mean {mean:.3f}, found {found}\n{report}"


@pytest.mark.parametrize("name", sorted(FLOORS))
def test_tables_agree_with_reference_csv(qv, corpus, name):
    pdf = corpus / "pdf" / name
    reference_csv = corpus / "pdf" / "groundtruth" / f"{name}.tabula.csv"
    if not pdf.exists() or not reference_csv.exists():
        pytest.skip(f"{name} or its reference is not in the corpus")
    matched, total = agreement(read_reference_rows(reference_csv),
                               pipe_table_rows(qv.markdown_from_bytes(pdf.read_bytes())))
    assert matched / total >= FLOORS[name], f"{name}: {matched}/{total} = {matched / total:.3f}"


def test_borderless_invoice_tables_are_found(qv, corpus):
    pdf = corpus / "pdf" / "table-borderless-invoice.pdf"
    if not pdf.exists():
        pytest.skip("the invoice is not in the corpus")
    rows = pipe_table_rows(qv.markdown_from_bytes(pdf.read_bytes()))
    headers = [
        ["productcode", "location", "expected", "actual", "variance", "status"],
        ["productcode", "category", "unitcost", "totalvalue", "lastaudit", "notes"],
    ]
    for header in headers:
        assert header in rows
    first_cells = {row[0] for row in rows}
    for sku in ("8847", "9201", "4563", "7728", "3345", "5512", "6678", "7789", "2234", "1123"):
        assert f"sku-{sku}" in first_cells
