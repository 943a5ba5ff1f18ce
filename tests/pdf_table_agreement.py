"""How far the tables we write agree with a reference table given as CSV.

Shared by tests/python/test_pdf_table_groundtruth.py and
bench/pdf_table_groundtruth.py, so the test's floors and the bench's figures
are the same measure.

The measure, exactly:

* Cell text is normalised before any comparison: Unicode NFKC, case folded,
  every whitespace character removed (extractors differ in where they put a
  space inside a cell, e.g. "Victoria - PJ" beside "Victoria-PJ", and in
  whether a wrapped cell keeps its line break). On our side the Markdown
  escapes are undone first, as the module's own Markdown reader undoes them:
  "\\|" is a pipe, "\\*" an asterisk, "\\\\" a backslash (as are "\\[",
  "\\]", "\\<" and "\\>"), "<br>" a line break.
* The reference is the CSV file read as one list of rows (a file may hold
  several tables one after the other). Rows with no filled cell are dropped;
  empty reference cells are not counted, so the figure cannot be raised by
  agreeing on blanks.
* Our side is every pipe table of the document's Markdown, their rows in
  document order as one list (the separator row left out).
* Two rows score the length of the longest common subsequence of their
  filled, normalised cells: cells must be equal and in the same left-to-right
  order, but an extra or missing column on either side (an empty spacer
  column, a split label) costs only the cells it displaces.
* Rows are aligned by content: the monotone alignment (each row used at most
  once, order kept on both sides) that maximises the total row score,
  computed by dynamic programming over reference rows x our rows.
* Agreement = total score of that alignment / number of filled reference
  cells. It is a recall: a reference cell counts when our matching row has
  the same text in the same order. Text we split across two rows, two cells
  we merge into one, or a table we do not detect all lose the cells involved.
"""
import csv
import pathlib
import re
import unicodedata

_WHITESPACE = re.compile(r"\s+")
_SEPARATOR_CELL = re.compile(r"^:?-{3,}:?$")
_EMPHASIS = re.compile(r"(?<!\\)\*\*")  # bold markers, not escaped asterisks


def normalise_cell(text):
    text = unicodedata.normalize("NFKC", text).casefold()
    return _WHITESPACE.sub("", text)


def read_reference_rows(csv_path):
    """The CSV's rows as lists of normalised cells, rows without text dropped."""
    with open(csv_path, newline="", encoding="utf-8-sig") as handle:
        rows = [[normalise_cell(cell) for cell in row] for row in csv.reader(handle)]
    return [row for row in rows if any(row)]


def split_pipe_row(line):
    """The cells of one Markdown pipe row, read as the module's Markdown
    reader reads them, with or without a space inside each border: the row's
    first and last pipe are its borders, an escaped pipe stays in its cell,
    and each cell is trimmed, then unescaped by unescape_cell."""
    body = line.strip()
    if body.startswith("|"):
        body = body[1:]
    if body.endswith("|"):
        body = body[:-1]
    cells, current, i = [], [], 0
    while i < len(body):
        if body.startswith("\\|", i):
            current.append("|")
            i += 2
            continue
        if body[i] == "|":
            cells.append(unescape_cell("".join(current).strip()))
            current = []
        else:
            current.append(body[i])
        i += 1
    cells.append(unescape_cell("".join(current).strip()))
    return cells


_ESCAPABLE = set("\\[]<>*")
_LINE_BREAK = re.compile(r"<br\s*/?>")


def unescape_cell(text):
    """A cell's text as the module's reader takes it back: a backslash
    before one of \\ [ ] < > * stands for that character, "<br>" is a line
    break; every other backslash is kept."""
    out, i = [], 0
    while i < len(text):
        if text[i] == "\\" and i + 1 < len(text) and text[i + 1] in _ESCAPABLE:
            out.append(text[i + 1])
            i += 2
            continue
        line_break = _LINE_BREAK.match(text, i)
        if line_break:
            out.append("\n")
            i = line_break.end()
            continue
        out.append(text[i])
        i += 1
    return "".join(out)


def pipe_table_rows(markdown):
    """Rows of every pipe table in the Markdown, in document order, as lists
    of normalised cells (emphasis markers and line-break tags undone)."""
    rows = []
    for line in markdown.splitlines():
        if not line.lstrip().startswith("|"):
            continue
        cells = split_pipe_row(_EMPHASIS.sub("", line))
        if cells and all(_SEPARATOR_CELL.match(cell.strip()) for cell in cells):
            continue
        cleaned = [normalise_cell(cell) for cell in cells]
        if any(cleaned):
            rows.append(cleaned)
    return rows


def row_score(reference, ours):
    """Longest common subsequence of the two rows' filled cells."""
    left = [cell for cell in reference if cell]
    right = [cell for cell in ours if cell]
    if not left or not right:
        return 0
    previous = [0] * (len(right) + 1)
    for a in left:
        current = [0]
        for j, b in enumerate(right):
            current.append(previous[j] + 1 if a == b else max(previous[j + 1], current[j]))
        previous = current
    return previous[-1]


def aligned_score(reference_rows, our_rows):
    """Best total row score over monotone one-to-one row alignments."""
    previous = [0] * (len(our_rows) + 1)
    for reference in reference_rows:
        current = [0]
        for j, ours in enumerate(our_rows):
            current.append(max(previous[j + 1], current[j], previous[j] + row_score(reference, ours)))
        previous = current
    return previous[-1]


def agreement(reference_rows, our_rows):
    """(matched cells, filled reference cells); see the module's text."""
    total = sum(1 for row in reference_rows for cell in row if cell)
    return aligned_score(reference_rows, our_rows), total


def reference_files(corpus_pdf_folder):
    """(pdf path, csv path) for every CSV reference beside the corpus PDFs."""
    folder = pathlib.Path(corpus_pdf_folder)
    pairs = []
    for reference in sorted((folder / "groundtruth").glob("*.pdf.tabula.csv")):
        pdf = folder / reference.name.removesuffix(".tabula.csv")
        if pdf.exists():
            pairs.append((pdf, reference))
    return pairs


# Per-table truth: one CSV per table (<pdf>.icdar.<n>.csv), each scored against
# the pipe table of the Markdown that agrees with it best. Emphasis markers
# (bold and italic) are removed on our side before comparing.
_SINGLE_EMPHASIS = re.compile(r"(?<![\\*])\*(?!\*)")
FOUND = 0.5


def pipe_tables(markdown):
    """Every pipe table of the Markdown as its own list of normalised rows,
    in document order; a table is a run of consecutive pipe lines."""
    tables, current = [], []
    for line in markdown.splitlines() + [""]:
        if line.lstrip().startswith("|"):
            current.append(_SINGLE_EMPHASIS.sub("", line))
            continue
        if current:
            rows = pipe_table_rows("\n".join(current))
            if rows:
                tables.append(rows)
            current = []
    return tables


def best_table_agreement(reference_rows, tables):
    """(matched cells of the best-matching table, filled reference cells)."""
    total = sum(1 for row in reference_rows for cell in row if cell)
    best = max((aligned_score(reference_rows, rows) for rows in tables), default=0)
    return best, total


def table_truth_files(corpus_pdf_folder):
    """(pdf path, [csv path of table 1, table 2, ...]) for every PDF with
    per-table truth, tables in the order of the structure file."""
    folder = pathlib.Path(corpus_pdf_folder)
    grouped = {}
    for reference in (folder / "groundtruth").glob("*.pdf.icdar.*.csv"):
        name, _, number = reference.name.removesuffix(".csv").rpartition(".icdar.")
        grouped.setdefault(name, []).append((int(number), reference))
    pairs = []
    for name in sorted(grouped):
        pdf = folder / name
        if pdf.exists():
            pairs.append((pdf, [path for _, path in sorted(grouped[name])]))
    return pairs


def converted_case(qv, make_case):
    """Converts a generated table page; gives its Markdown and the cells it
    was drawn with, normalised as the measure normalises cells."""
    data, expected = make_case()
    return qv.markdown_from_bytes(data), [[normalise_cell(cell) for cell in row] for row in expected]
