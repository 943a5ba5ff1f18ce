"""The module's PDF functions end to end on the corpus PDFs (no scans):
markdown_from_bytes, extract_ir_json and inspect_pdf_json, processor time of
one call (best of 3), beside pypdfium2's plain text of every page and
pdftotext (poppler) in the same run. Timing is reported, never judged.

    make build && PYTHONPATH=build/dev/python python3 bench/pdf_pipeline.py
"""
import json
import os
import pathlib
import subprocess
import time

import _quorvane
import pypdfium2 as pdfium

ROOT = pathlib.Path(__file__).resolve().parent.parent
CORPUS = pathlib.Path(os.environ.get("QUORVANE_CORPUS") or ROOT.parent / "shared" / "corpus") / "pdf"
REPEAT = 3


def best_time(call):
    best = None
    for _ in range(REPEAT):
        start = time.process_time()
        call()
        elapsed = time.process_time() - start
        best = elapsed if best is None else min(best, elapsed)
    return best


def wall_time(call):
    start = time.perf_counter()
    call()
    return time.perf_counter() - start


def pdfium_text(data):
    document = pdfium.PdfDocument(data)
    for page in document:
        page.get_textpage().get_text_range()
    document.close()


def pdftotext(path):
    subprocess.run(["pdftotext", "-q", str(path), "-"], stdout=subprocess.DEVNULL, check=False)


def main():
    rows = []
    for path in sorted(CORPUS.glob("*.pdf")):
        if path.name.startswith("scan-"):
            continue
        data = path.read_bytes()
        try:
            pages = json.loads(_quorvane.inspect_pdf_json(data))["page_count"]
        except ValueError:
            continue
        rows.append((path.name, pages,
                     best_time(lambda: _quorvane.markdown_from_bytes(data)),
                     best_time(lambda: _quorvane.extract_ir_json(data)),
                     best_time(lambda: _quorvane.inspect_pdf_json(data)),
                     best_time(lambda: pdfium_text(data)),
                     min(wall_time(lambda: pdftotext(path)) for _ in range(REPEAT))))
    totals = [sum(row[i] for row in rows) for i in range(1, 7)]
    print(f"{len(rows)} documents, {totals[0]} pages")
    print(f"markdown_from_bytes  {totals[1]:7.3f} s  {totals[0] / totals[1]:7.1f} pages/s")
    print(f"extract_ir_json      {totals[2]:7.3f} s  {totals[0] / totals[2]:7.1f} pages/s")
    print(f"inspect_pdf_json     {totals[3]:7.3f} s  {totals[0] / totals[3]:7.1f} pages/s")
    print(f"pypdfium2 text       {totals[4]:7.3f} s  {totals[0] / totals[4]:7.1f} pages/s")
    print(f"pdftotext (wall)     {totals[5]:7.3f} s  {totals[0] / totals[5]:7.1f} pages/s")
    print()
    print(f"{'file':34} {'pages':>5} {'markdown':>9} {'ir':>8} {'inspect':>8} {'pdfium':>8} {'pdftotext':>9}")
    for name, pages, markdown, ir, inspect, pdfium_s, poppler in sorted(rows, key=lambda r: -r[1])[:6]:
        print(f"{name[:34]:34} {pages:5d} {markdown:9.3f} {ir:8.3f} {inspect:8.3f} {pdfium_s:8.3f} {poppler:9.3f}")


if __name__ == "__main__":
    main()
