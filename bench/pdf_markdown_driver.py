"""The whole PDF Markdown conversion on page records: synthetic documents of
growing length (time must grow linearly with the pages) and the corpus PDFs
with words and path boxes taken by pypdfium2 instead of our own extraction
(nothing may crash or hang, and no word may be written more often than the
items carry it). pypdfium2's own text extraction of each document is timed
as the peer figure.

    make build && python3 bench/pdf_markdown_driver.py [--pages 250 500 1000 2000] [--no-corpus]
"""
import argparse
import importlib.util
import pathlib
import subprocess
import sys
import tempfile
import time

import pypdfium2 as pdfium
import pypdfium2.raw as pdfium_c

from _cpp_bench import compile_bench

HERE = pathlib.Path(__file__).resolve().parent
spec = importlib.util.spec_from_file_location("pdf_markdown_corpus", HERE / "pdf_markdown_corpus.py")
corpus = importlib.util.module_from_spec(spec)
spec.loader.exec_module(corpus)


def write_tsv(pdf_path, tsv_path):
    document = pdfium.PdfDocument(str(pdf_path))
    with open(tsv_path, "w", encoding="utf-8") as out:
        for index in range(len(document)):
            page = document[index]
            for row in corpus.page_rows(page.get_textpage(), index + 1):
                if row is not None:
                    text = row[6].replace("\t", " ").replace("\n", " ")
                    out.write(f"{row[0]}\t{row[1]:.2f}\t{row[2]:.2f}\t{row[3]:.2f}\t{row[4]:.2f}\t{row[5]}\t{text}\n")
            for obj in page.get_objects(filter=[pdfium_c.FPDF_PAGEOBJ_PATH], max_depth=2):
                left, bottom, right, top = obj.get_bounds()
                out.write(f"R\t{index + 1}\t{left:.2f}\t{bottom:.2f}\t{right - left:.2f}\t{top - bottom:.2f}\n")


def peer_seconds(pdf_path):
    start = time.process_time()
    document = pdfium.PdfDocument(str(pdf_path))
    for index in range(len(document)):
        document[index].get_textpage().get_text_range()
    return time.process_time() - start


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--pages", type=int, nargs="+", default=[250, 500, 1000, 2000])
    parser.add_argument("--no-corpus", action="store_true")
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as tmp:
        tmp = pathlib.Path(tmp)
        harness = tmp / "harness"
        compile_bench("pdf_markdown_driver.cpp", harness, ["pdf", "markdown", "core"], includes=["pdf"],
                      extra_includes=[corpus.ROOT / "tests" / "cpp"], packages=["libpcre2-8", "icu-uc"])
        subprocess.run([str(harness), "synthetic", *map(str, args.pages)], check=True)
        if args.no_corpus:
            return
        failures = repeated = 0
        for pdf in sorted(corpus.CORPUS.glob("*.pdf")):
            tsv = tmp / "records.tsv"
            try:
                write_tsv(pdf, tsv)
                peer = peer_seconds(pdf)
            except Exception as error:  # pypdfium2 cannot open every broken file
                print(f"{pdf.name:50s} skipped ({type(error).__name__})")
                continue
            result = subprocess.run([str(harness), "tsv", str(tsv)], capture_output=True, text=True, timeout=300)
            line = result.stdout.strip().replace(str(tsv), pdf.name[:28])
            if result.returncode != 0:
                failures += 1
                line = f"{pdf.name} rc={result.returncode}"
            elif not line.endswith("repeated words 0"):
                repeated += 1
            print(f"{line}  pypdfium2 text {peer:.3f} s", flush=True)
        print(f"{failures} failed, {repeated} with repeated words")
        sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
