"""Agreement of our Markdown tables with the reference tables of the corpus,
beside pdfplumber's tables measured the same way (its default ruling-line
search, and its text-alignment search). The measure is described in
tests/pdf_table_agreement.py. Two sets:

* the whole-file CSV references (corpus/pdf/groundtruth/*.pdf.tabula.csv):
  all tables of a file as one list of rows;
* the per-table truth (corpus/pdf/groundtruth/*.pdf.icdar.<n>.csv): each
  table against the best-matching table of the same file; the mean over
  tables and the count found (agreement >= 0.5).

    make build && PYTHONPATH=build/dev/python bench/.venv/bin/python bench/pdf_table_groundtruth.py
"""
import os
import pathlib
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "tests"))
sys.path.insert(0, str(ROOT / "build" / "dev" / "python"))

from pdf_table_agreement import (  # noqa: E402
    FOUND, agreement, best_table_agreement, normalise_cell, pipe_table_rows, pipe_tables, read_reference_rows,
    reference_files, table_truth_files)

CORPUS = pathlib.Path(os.environ.get("QUORVANE_CORPUS") or ROOT.parent / "shared" / "corpus") / "pdf"


def our_rows(pdf):
    import _quorvane

    return pipe_table_rows(_quorvane.markdown_from_bytes(pdf.read_bytes()))


def plumber_tables(pdf, settings):
    """Every table pdfplumber finds, pages in order, as lists of normalised
    rows; None when pdfplumber is not installed."""
    try:
        import pdfplumber
    except ImportError:
        return None
    tables = []
    with pdfplumber.open(str(pdf)) as document:
        for page in document.pages:
            for table in page.extract_tables(settings or {}):
                rows = [[normalise_cell(cell or "") for cell in row] for row in table]
                rows = [row for row in rows if any(row)]
                if rows:
                    tables.append(rows)
    return tables


def plumber_rows(pdf, settings):
    tables = plumber_tables(pdf, settings)
    return None if tables is None else [row for table in tables for row in table]


def share(rows, reference):
    if rows is None:
        return "     -"
    matched, total = agreement(reference, rows)
    return f"{matched / total:6.3f}"


TEXT_SETTINGS = {"vertical_strategy": "text", "horizontal_strategy": "text"}


def per_table_scores(pdf, csv_paths, tables):
    if tables is None:
        return None
    return [(lambda matched, total: matched / total if total else 0.0)(
        *best_table_agreement(read_reference_rows(path), tables)) for path in csv_paths]


def summary(scores):
    if not scores:
        return "-"
    return f"mean {sum(scores) / len(scores):.3f}, found {sum(s >= FOUND for s in scores)} of {len(scores)}"


def per_table_report():
    sets = {"ours": [], "plumber": [], "plumber-text": []}
    print(f"\n{'file':28} {'table':>5} {'ours':>6} {'plumber':>7} {'plumber-text':>12}")
    for pdf, csv_paths in table_truth_files(CORPUS):
        ours = per_table_scores(pdf, csv_paths, pipe_tables(_markdown(pdf)))
        lattice = per_table_scores(pdf, csv_paths, plumber_tables(pdf, None))
        stream = per_table_scores(pdf, csv_paths, plumber_tables(pdf, TEXT_SETTINGS))
        for index, score in enumerate(ours):
            cells = [f"{score:6.3f}"]
            for name, peer in (("plumber", lattice), ("plumber-text", stream)):
                cells.append("-" if peer is None else f"{peer[index]:.3f}")
                if peer is not None:
                    sets[name].append(peer[index])
            sets["ours"].append(score)
            print(f"{pdf.name:28} {index + 1:5} {cells[0]} {cells[1]:>7} {cells[2]:>12}")
    for name, scores in sets.items():
        print(f"{name}: {summary(scores)}")


def _markdown(pdf):
    import _quorvane

    return _quorvane.markdown_from_bytes(pdf.read_bytes())


def main():
    whole_file_report()
    per_table_report()


def whole_file_report():
    pairs = reference_files(CORPUS)
    if not pairs:
        raise SystemExit(f"no CSV references under {CORPUS / 'groundtruth'}")
    text_settings = TEXT_SETTINGS
    print(f"{'file':36} {'cells':>5} {'ours':>6} {'plumber':>7} {'plumber-text':>12}")
    for pdf, csv_path in pairs:
        reference = read_reference_rows(csv_path)
        total = sum(1 for row in reference for cell in row if cell)
        print(f"{pdf.name:36} {total:5} {share(our_rows(pdf), reference)} "
              f"{share(plumber_rows(pdf, None), reference):>7} "
              f"{share(plumber_rows(pdf, text_settings), reference):>12}")


if __name__ == "__main__":
    main()
