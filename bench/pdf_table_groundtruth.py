"""Agreement of our Markdown tables with the CSV reference tables of the corpus
(corpus/pdf/groundtruth/*.pdf.tabula.csv), per file, beside pdfplumber's
tables measured the same way (its default ruling-line search, and its
text-alignment search). The measure is described in
tests/pdf_table_agreement.py.

    make build && PYTHONPATH=build/dev/python python3 bench/pdf_table_groundtruth.py
"""
import os
import pathlib
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "tests"))
sys.path.insert(0, str(ROOT / "build" / "dev" / "python"))

from pdf_table_agreement import (  # noqa: E402
    agreement, normalise_cell, pipe_table_rows, read_reference_rows, reference_files)

CORPUS = pathlib.Path(os.environ.get("QUORVANE_CORPUS") or ROOT.parent / "shared" / "corpus") / "pdf"


def our_rows(pdf):
    import _quorvane

    return pipe_table_rows(_quorvane.markdown_from_bytes(pdf.read_bytes()))


def plumber_rows(pdf, settings):
    """Rows of every table pdfplumber finds, pages in order; None when
    pdfplumber is not installed."""
    try:
        import pdfplumber
    except ImportError:
        return None
    rows = []
    with pdfplumber.open(str(pdf)) as document:
        for page in document.pages:
            for table in page.extract_tables(settings or {}):
                for row in table:
                    cells = [normalise_cell(cell or "") for cell in row]
                    if any(cells):
                        rows.append(cells)
    return rows


def share(rows, reference):
    if rows is None:
        return "     -"
    matched, total = agreement(reference, rows)
    return f"{matched / total:6.3f}"


def main():
    pairs = reference_files(CORPUS)
    if not pairs:
        raise SystemExit(f"no CSV references under {CORPUS / 'groundtruth'}")
    text_settings = {"vertical_strategy": "text", "horizontal_strategy": "text"}
    print(f"{'file':36} {'cells':>5} {'ours':>6} {'plumber':>7} {'plumber-text':>12}")
    for pdf, csv_path in pairs:
        reference = read_reference_rows(csv_path)
        total = sum(1 for row in reference for cell in row if cell)
        print(f"{pdf.name:36} {total:5} {share(our_rows(pdf), reference)} "
              f"{share(plumber_rows(pdf, None), reference):>7} "
              f"{share(plumber_rows(pdf, text_settings), reference):>12}")


if __name__ == "__main__":
    main()
