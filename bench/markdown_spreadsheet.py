"""markdown_from_bytes on the corpus workbooks against openpyxl (and
python-calamine when it is installed) reading the same cell values, and the
Markdown batch on one to four workers, in one run.

    PYTHONPATH=build/dev/python python3 bench/markdown_spreadsheet.py [--repeat N]

Prints the total time of each side and the ratio (peer / ours).
"""
import argparse
import io
import os
import pathlib
import time
import warnings

import openpyxl

import _quorvane

CORPUS = pathlib.Path(os.environ.get("QUORVANE_CORPUS") or pathlib.Path(__file__).resolve().parents[2] / "shared" / "corpus")

try:
    import python_calamine
except ImportError:
    python_calamine = None


def workbooks():
    return [p.read_bytes() for p in sorted((CORPUS / "xlsx").glob("*.xlsx"))]


def openpyxl_values(data):
    book = openpyxl.load_workbook(io.BytesIO(data), read_only=True, data_only=False)
    count = 0
    for sheet in book.worksheets:
        for row in sheet.iter_rows(values_only=True):
            count += len(row)
    return count


def calamine_values(data):
    book = python_calamine.CalamineWorkbook.from_filelike(io.BytesIO(data))
    return sum(len(row) for name in book.sheet_names for row in book.get_sheet_by_name(name).to_python())


def timed(function, items, repeat):
    start = time.perf_counter()
    for _ in range(repeat):
        for item in items:
            try:
                function(item)
            except Exception:  # a peer that cannot read a file is timed as far as it got
                pass
    return time.perf_counter() - start


def main():
    warnings.filterwarnings("ignore")  # openpyxl complains about some corpus files
    parser = argparse.ArgumentParser()
    parser.add_argument("--repeat", type=int, default=1)
    repeat = parser.parse_args().repeat
    items = workbooks()
    ours = timed(_quorvane.markdown_from_bytes, items, repeat)
    print(f"markdown_from_bytes  {ours:8.3f} s")
    peers = [("openpyxl", openpyxl_values)]
    if python_calamine is not None:
        peers.append(("python-calamine", calamine_values))
    for name, function in peers:
        theirs = timed(function, items, repeat)
        print(f"{name:20s} {theirs:8.3f} s   ratio {theirs / ours:6.1f}x")
    for workers in (1, 2, 4):
        start = time.perf_counter()
        for _ in range(repeat):
            _quorvane.markdown_from_bytes_batch(items, workers=workers)
        print(f"batch workers={workers}     {time.perf_counter() - start:8.3f} s")


if __name__ == "__main__":
    main()
