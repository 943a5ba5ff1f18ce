"""Table structure against the ICDAR 2013 structure files of the corpus
(groundtruth/*.pdf.icdar-str.xml, with the region file where there is one),
ours beside pymupdf4llm's, in one run; and, with them, the other fidelity
figures (words against pdftotext, cells against the CSV references) from
bench/pdf_fidelity.py, so one command prints the whole fidelity section:

    make build && bench/.venv/bin/python bench/pdf_icdar_structure.py [--icdar-only]

The scores, per document and per table:

* Adjacency relations, the ICDAR 2013 way: every filled cell is related to
  its nearest filled neighbour to the right (in each row it spans) and below
  (in each column it spans); empty cells are skipped over and give no
  relation. A relation is (cell text, neighbour text, direction) with both
  texts normalised as the CSV measure does (NFKC, case folded, whitespace
  removed). The relations of the truth and of a tool are compared as
  multisets: precision = shared / the tool's, recall = shared / the truth's,
  F1 their harmonic mean. Per document all tables are pooled (a table the
  tool finds where the truth has none costs precision; a table it misses
  costs recall).
* Cell agreement: the measure of tests/pdf_table_agreement.py (the truth
  table's rows aligned to the tool's rows; the share of filled truth cells
  found in the same order in the aligned row): per table against the tool
  table paired with it, per document all truth rows against all the tool's
  table rows, as the CSV figure is taken.
* Tables: each truth table is paired with the tool table that agrees with it
  on most cells (each tool table used once); the count of the tool's tables
  is set beside the truth's region count.

A tool's tables are the pipe tables of its Markdown: consecutive lines that
start with "|", the separator row left out, the first line a row like any
other (Markdown has no spans, so every cell spans one row and one column).
"""
import argparse
import collections
import dataclasses
import os
import pathlib
import re
import sys
import xml.etree.ElementTree as ElementTree

ROOT = pathlib.Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tests"))

from pdf_table_agreement import aligned_score, normalise_cell, split_pipe_row  # noqa: E402

DEFAULT_CORPUS = pathlib.Path(os.environ.get("QUORVANE_CORPUS") or ROOT.parent / "shared" / "corpus") / "pdf"

# The truth files are trusted data, but a span is walked cell by cell, so it
# is bounded all the same.
MAX_SPAN = 1000


@dataclasses.dataclass(frozen=True)
class Cell:
    row: int
    col: int
    end_row: int
    end_col: int
    text: str  # normalised


@dataclasses.dataclass
class TruthTable:
    cells: list
    pages: list  # page of each of its regions


def _number(element, name, fallback):
    value = element.get(name)
    return fallback if value is None else int(value)


def read_structure(path):
    """The tables of an ICDAR 2013 structure file. A table may continue over
    several regions; a region's row and column increments place its cells in
    the table's grid."""
    tables = []
    for table in ElementTree.parse(path).getroot().iter("table"):
        cells, pages = [], []
        for region in table.iter("region"):
            pages.append(_number(region, "page", 0))
            row_shift = _number(region, "row-increment", 0)
            col_shift = _number(region, "col-increment", 0)
            for cell in region.iter("cell"):
                row = _number(cell, "start-row", 0) + row_shift
                col = _number(cell, "start-col", 0) + col_shift
                end_row = _number(cell, "end-row", row - row_shift) + row_shift
                end_col = _number(cell, "end-col", col - col_shift) + col_shift
                end_row = min(max(end_row, row), row + MAX_SPAN)
                end_col = min(max(end_col, col), col + MAX_SPAN)
                cells.append(Cell(row, col, end_row, end_col, normalise_cell(cell.findtext("content") or "")))
        tables.append(TruthTable(cells, pages))
    return tables


def region_count(path):
    """Regions of an ICDAR 2013 region file (one per table and page)."""
    return sum(1 for _ in ElementTree.parse(path).getroot().iter("region"))


_ESCAPED = re.compile(r"\\([\\`*_{}\[\]()#+\-.!|~<>])")
_WRAPPED = re.compile(r"^([*_~]{1,3})(\S(?:.*\S)?)\1$")


def _clean_markdown_cell(text):
    """The cell's text without Markdown: line-break tags and bold markers
    as the CSV measure undoes them, and also emphasis around the whole cell
    and backslash escapes (pymupdf4llm writes italic cells), for every tool
    alike."""
    text = re.sub(r"<br\s*/?>", " ", text).replace("**", "").strip()
    wrapped = _WRAPPED.match(text)
    if wrapped:
        text = wrapped.group(2)
    return normalise_cell(_ESCAPED.sub(r"\1", text))


def _is_separator(cells):
    return bool(cells) and all(set(cell.strip()) <= set(":-") and "-" in cell for cell in cells)


def markdown_table_rows(markdown):
    """The rows of every pipe table, in document order, as the CSV measure
    reads a tool's tables."""
    return [row for cells in pipe_tables(markdown) for row in grid_rows(cells)]


def pipe_tables(markdown):
    """Each pipe table of the Markdown as its list of cells."""
    tables, rows = [], []
    for line in markdown.splitlines() + [""]:
        if line.lstrip().startswith("|"):
            cells = split_pipe_row(line)
            if not _is_separator(cells):
                rows.append([_clean_markdown_cell(cell) for cell in cells])
            continue
        if rows:
            tables.append([Cell(r, c, r, c, text) for r, row in enumerate(rows) for c, text in enumerate(row)])
            rows = []
    return tables


def adjacency(cells):
    """The table's adjacency relations as a multiset of
    (text, neighbour's text, "right" or "below")."""
    owner = {}
    for index, cell in enumerate(cells):
        if not cell.text:
            continue
        for row in range(cell.row, cell.end_row + 1):
            for col in range(cell.col, cell.end_col + 1):
                owner.setdefault((row, col), index)
    last_row = max((cell.end_row for cell in cells), default=0)
    last_col = max((cell.end_col for cell in cells), default=0)
    relations = collections.Counter()
    for index, cell in enumerate(cells):
        if not cell.text:
            continue
        neighbours = set()
        for row in range(cell.row, cell.end_row + 1):
            found = _first_owner(owner, ((row, col) for col in range(cell.end_col + 1, last_col + 1)), index)
            if found is not None:
                neighbours.add((found, "right"))
        for col in range(cell.col, cell.end_col + 1):
            found = _first_owner(owner, ((row, col) for row in range(cell.end_row + 1, last_row + 1)), index)
            if found is not None:
                neighbours.add((found, "below"))
        for other, direction in neighbours:
            relations[(cell.text, cells[other].text, direction)] += 1
    return relations


def _first_owner(owner, positions, index):
    for position in positions:
        other = owner.get(position)
        if other is not None and other != index:
            return other
    return None


@dataclasses.dataclass
class RelationScore:
    shared: int
    truth: int
    found: int

    def plus(self, other):
        return RelationScore(self.shared + other.shared, self.truth + other.truth, self.found + other.found)

    @property
    def precision(self):
        return self.shared / self.found if self.found else 0.0

    @property
    def recall(self):
        return self.shared / self.truth if self.truth else 0.0

    @property
    def f1(self):
        total = self.precision + self.recall
        return 2 * self.precision * self.recall / total if total else 0.0


def relation_score(truth_relations, found_relations):
    shared = sum((truth_relations & found_relations).values())
    return RelationScore(shared, sum(truth_relations.values()), sum(found_relations.values()))


def grid_rows(cells):
    """The table as rows of cell texts (a spanning cell in its first
    position), as the cell-agreement measure reads a CSV."""
    rows = collections.defaultdict(dict)
    for cell in cells:
        rows[cell.row][cell.col] = cell.text
    result = []
    for row in sorted(rows):
        width = max(rows[row]) + 1
        result.append([rows[row].get(col, "") for col in range(width)])
    return [row for row in result if any(row)]


def filled(rows):
    return sum(1 for row in rows for cell in row if cell)


def pair_tables(truth_tables, found_tables):
    """For each truth table, the index of the found table that agrees with it
    on most cells (None when none shares a cell); each found table is used
    once, the best-agreeing pairs first."""
    truth_rows = [grid_rows(table.cells) for table in truth_tables]
    found_rows = [grid_rows(cells) for cells in found_tables]
    scored = sorted(((aligned_score(t, f), ti, fi) for ti, t in enumerate(truth_rows)
                     for fi, f in enumerate(found_rows)), key=lambda item: (-item[0], item[1], item[2]))
    pairs = [None] * len(truth_tables)
    used = set()
    for score, ti, fi in scored:
        if score > 0 and pairs[ti] is None and fi not in used:
            pairs[ti] = fi
            used.add(fi)
    return pairs


@dataclasses.dataclass
class TableScore:
    pages: list
    relations: RelationScore
    cells_matched: int
    cells_total: int


@dataclasses.dataclass
class DocumentScore:
    tables: list  # TableScore per truth table
    relations: RelationScore  # every table of the document pooled
    cells_matched: int
    cells_total: int
    found_tables: int


def score_document(truth_tables, markdown):
    found = pipe_tables(markdown)
    pairs = pair_tables(truth_tables, found)
    tables = []
    for table, index in zip(truth_tables, pairs):
        cells = found[index] if index is not None else []
        rows = grid_rows(table.cells)
        matched = aligned_score(rows, grid_rows(cells)) if cells else 0
        tables.append(TableScore(table.pages, relation_score(adjacency(table.cells), adjacency(cells)),
                                 matched, filled(rows)))
    truth_relations = sum((adjacency(table.cells) for table in truth_tables), collections.Counter())
    found_relations = sum((adjacency(cells) for cells in found), collections.Counter())
    truth_rows = [row for table in truth_tables for row in grid_rows(table.cells)]
    found_rows = [row for cells in found for row in grid_rows(cells)]
    return DocumentScore(tables, relation_score(truth_relations, found_relations),
                         aligned_score(truth_rows, found_rows), filled(truth_rows), len(found))


def truth_files(corpus):
    """(pdf, structure file, region file or None) for every structure file
    beside the corpus PDFs."""
    result = []
    for structure in sorted((corpus / "groundtruth").glob("*.pdf.icdar-str.xml")):
        pdf = corpus / structure.name.removesuffix(".icdar-str.xml")
        region = structure.with_name(structure.name.replace("-str.xml", "-reg.xml"))
        if pdf.exists():
            result.append((pdf, structure, region if region.exists() else None))
    return result


def icdar_report(corpus, markdown_of, tools):
    """The ICDAR tables as Markdown lines."""
    lines = ["ICDAR 2013 structure files: adjacency relations (precision / recall / F1) and cell agreement",
             "| file | table | page | tool | relations P | R | F1 | cells |",
             "|---|---|---|---|---:|---:|---:|---:|"]
    counts = []
    totals = {tool: (RelationScore(0, 0, 0), 0, 0) for tool in tools}
    for pdf, structure, region in truth_files(corpus):
        truth = read_structure(structure)
        regions = region_count(region) if region else sum(len(table.pages) for table in truth)
        scores = {}
        for tool in tools:
            markdown = markdown_of(tool, pdf)
            score = scores[tool] = score_document(truth, markdown) if markdown is not None else None
            lines += _document_lines(pdf.name, tool, score)
            if score is not None:
                relations, matched, total = totals[tool]
                totals[tool] = (relations.plus(score.relations), matched + score.cells_matched,
                                total + score.cells_total)
        counts.append((pdf.name, len(truth), regions, scores))
    for tool, (relations, matched, total) in totals.items():
        lines.append(_score_line("**all**", "", "", tool, relations, matched, total))
    return lines + [""] + _count_lines(counts, tools)


def _document_lines(name, tool, score):
    if score is None:
        return [f"| {name} | all | | {tool} | failed | | | |"]
    lines = [_score_line(name, str(number), ",".join(map(str, table.pages)), tool, table.relations,
                         table.cells_matched, table.cells_total) for number, table in enumerate(score.tables, 1)]
    lines.append(_score_line(name, "**document**", "", tool, score.relations, score.cells_matched,
                             score.cells_total))
    return lines


def _count_lines(counts, tools):
    lines = ["tables: truth tables and regions; each tool's pipe tables, and how many truth tables share a "
             "relation with one",
             "| file | truth tables | truth regions | "
             + " | ".join(f"{tool} tables | {tool} matched" for tool in tools) + " |",
             "|---|---:|---:|" + "---:|---:|" * len(tools)]
    for name, tables, regions, scores in counts:
        cells = []
        for tool in tools:
            score = scores[tool]
            if score is None:
                cells.append("- | -")
            else:
                cells.append(f"{score.found_tables} | {sum(1 for t in score.tables if t.relations.shared)}")
        lines.append(f"| {name} | {tables} | {regions} | " + " | ".join(cells) + " |")
    return lines


def _score_line(name, table, pages, tool, relations, matched, total):
    cells = matched / total if total else 0.0
    return (f"| {name} | {table} | {pages} | {tool} | {relations.precision:.3f} | {relations.recall:.3f} "
            f"| {relations.f1:.3f} | {cells:.3f} |")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--corpus", type=pathlib.Path, default=DEFAULT_CORPUS)
    parser.add_argument("--max-pages", type=int, default=40, help="largest text PDF for the word figures")
    parser.add_argument("--icdar-only", action="store_true", help="leave out the word and CSV figures")
    args = parser.parse_args()
    sys.path.insert(0, str(ROOT / "bench"))
    import pdf_fidelity

    if not truth_files(args.corpus):
        raise SystemExit(f"no ICDAR structure files under {args.corpus / 'groundtruth'}")
    tools = pdf_fidelity.TOOLS
    print(f"machine: {os.cpu_count()} cores; {pdf_fidelity.uptime()} at start")
    markdown_of = pdf_fidelity.MarkdownCache()
    if not args.icdar_only:
        for line in pdf_fidelity.text_report(args.corpus, args.max_pages, markdown_of, tools):
            print(line)
        print()
        for line in pdf_fidelity.csv_report(args.corpus, markdown_of, tools, markdown_table_rows):
            print(line)
        print()
    for line in icdar_report(args.corpus, markdown_of, tools):
        print(line)
    print(f"\n{pdf_fidelity.uptime()} at the end")


if __name__ == "__main__":
    main()
