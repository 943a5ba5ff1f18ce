"""The Markdown stage of the PDF side on the corpus PDFs, with text lines
made by pypdfium2 (characters grouped into words at spaces and into lines at
changes of their baseline) instead of our own extraction and layout: a smoke run on
real line sets (nothing may crash or hang) and the stage's time per document.
Writes each document's Markdown to --out when given.

    make build && python3 bench/pdf_markdown_corpus.py [--out DIR]
"""
import argparse
import ctypes
import os
import pathlib
import subprocess
import tempfile
import time

import pypdfium2 as pdfium
import pypdfium2.raw as pdfium_c

from _cpp_bench import compile_bench

ROOT = pathlib.Path(__file__).resolve().parent.parent
CORPUS = pathlib.Path(os.environ.get("QUORVANE_CORPUS") or ROOT.parent / "shared" / "corpus") / "pdf"


def page_rows(textpage, page_number):
    """Rows of (page, y, x, width, size, bold, text); None between lines."""
    rows, word, line_y = [], None, None
    for i in range(textpage.count_chars()):
        char = textpage.get_text_range(i, 1)
        left, _bottom, right, _top = textpage.get_charbox(i)
        origin_x, origin_y = ctypes.c_double(), ctypes.c_double()
        pdfium_c.FPDFText_GetCharOrigin(textpage.raw, i, origin_x, origin_y)
        bottom = origin_y.value  # the baseline
        size = pdfium_c.FPDFText_GetFontSize(textpage.raw, i)
        if char in (" ", "\r", "\n", "\t", "") or right <= left:
            if word:
                rows.append(word)
                word = None
            continue
        if line_y is not None and abs(bottom - line_y) > 2.0:
            if word:
                rows.append(word)
                word = None
            rows.append(None)
        if line_y is None or abs(bottom - line_y) > 2.0:
            line_y = bottom
        if word is None:
            word = [page_number, line_y, left, right - left, size, 0, char]
        else:
            word[3] = right - word[2]
            word[6] += char
    if word:
        rows.append(word)
    rows.append(None)
    return rows


def write_tsv(pdf_path, tsv_path):
    document = pdfium.PdfDocument(str(pdf_path))
    with open(tsv_path, "w", encoding="utf-8") as out:
        for index in range(len(document)):
            for row in page_rows(document[index].get_textpage(), index + 1):
                if row is None:
                    out.write("\n")
                else:
                    text = row[6].replace("\t", " ").replace("\n", " ")
                    out.write(f"{row[0]}\t{row[1]:.2f}\t{row[2]:.2f}\t{row[3]:.2f}\t{row[4]:.2f}\t{row[5]}\t{text}\n")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--out", type=pathlib.Path)
    args = parser.parse_args()
    if args.out:
        args.out.mkdir(parents=True, exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        tmp = pathlib.Path(tmp)
        harness = tmp / "harness"
        compile_bench("pdf_markdown_lines.cpp", harness, ["pdf", "core"], includes=["pdf"],
                      packages=["libpcre2-8", "icu-uc"])
        total = failures = 0
        for pdf in sorted(CORPUS.glob("*.pdf")):
            tsv = tmp / "lines.tsv"
            try:
                write_tsv(pdf, tsv)
            except Exception as error:  # pypdfium2 cannot open every broken file
                print(f"{pdf.name:50s} skipped ({type(error).__name__})")
                continue
            start = time.perf_counter()
            result = subprocess.run([str(harness), str(tsv)], capture_output=True, timeout=120)
            wall = time.perf_counter() - start
            total += 1
            if result.returncode != 0:
                failures += 1
            if args.out:
                (args.out / (pdf.stem + ".md")).write_bytes(result.stdout)
            stage = result.stderr.decode().strip() or "failed"
            print(f"{pdf.name:50s} rc={result.returncode}  stage {stage:>10s}  "
                  f"{tsv.stat().st_size / 1e3:8.1f} kB of items  {len(result.stdout) / 1e3:8.1f} kB of Markdown  "
                  f"wall {wall:.2f} s", flush=True)
        print(f"{total - failures} passed, {failures} failed")


if __name__ == "__main__":
    main()
