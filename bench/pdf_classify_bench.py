"""PDF classification benchmark: pages per second of checking, loading and
classifying each corpus PDF (the analysis defaults: eight sampled pages plus
the font check of every page), beside pypdfium2 opening the same file and
counting its pages, a floor for "open and look". Best of N runs per file,
both in this run, one thread each, timed as the thread's CPU time (a shared,
loaded machine disturbs it less than wall time).

    make build && python3 bench/pdf_classify_bench.py [--repeats N]

Not part of `make test`; timing is reported, never judged.
"""
import argparse
import os
import pathlib
import subprocess
import tempfile
import time

from _cpp_bench import compile_bench

ROOT = pathlib.Path(__file__).resolve().parents[1]
CORPUS = pathlib.Path(os.environ.get("QUORVANE_CORPUS", ROOT.parent / "shared" / "corpus"))


def pdfium_seconds(path, repeats):
    import pypdfium2

    data = path.read_bytes()
    best = float("inf")
    pages = 0
    for _ in range(repeats):
        start = time.thread_time()
        try:
            document = pypdfium2.PdfDocument(data)
            pages = len(document)
            document.close()
        except pypdfium2.PdfiumError:
            pages = 0
        best = min(best, time.thread_time() - start)
    return best, pages


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--repeats", type=int, default=5)
    args = parser.parse_args()
    files = sorted((CORPUS / "pdf").glob("*.pdf"))
    if not files:
        raise SystemExit(f"no PDFs in {CORPUS / 'pdf'}")
    with tempfile.TemporaryDirectory() as folder:
        binary = pathlib.Path(folder) / "pdf_classify_bench"
        compile_bench("pdf_classify_bench.cpp", binary, ["pdf", "markdown", "core"],
                      packages=["libqpdf", "freetype2", "icu-uc", "libdeflate", "libpcre2-8"])
        output = subprocess.run([str(binary), str(args.repeats), *map(str, files)], capture_output=True, text=True,
                                check=True).stdout
    ours = {}
    for line in output.splitlines():
        classify, load, pages, label, path = line.split(" ", 4)
        ours[pathlib.Path(path).name] = (float(classify), float(load), int(pages), label)

    total_ours = total_load = total_pdfium = 0.0
    total_pages = 0
    print(f"{'file':44} {'pages':>5} {'class':>10} {'classify ms':>11} {'load ms':>8} {'pdfium ms':>9} {'ratio':>6}")
    for path in files:
        classify, load, pages, label = ours[path.name]
        pdfium, pdfium_pages = pdfium_seconds(path, args.repeats)
        if label == "failed":
            print(f"{path.name:44} {'-':>5} {label:>10} {'-':>11} {'-':>8} {pdfium * 1e3:9.2f} {'-':>6}")
            continue
        total_ours += classify
        total_load += load
        total_pdfium += pdfium
        total_pages += pages
        print(f"{path.name:44} {pages:5d} {label:>10} {classify * 1e3:11.2f} {load * 1e3:8.2f} {pdfium * 1e3:9.2f} "
              f"{classify / pdfium:5.2f}x")
    print()
    print(f"files classified: {sum(1 for v in ours.values() if v[3] != 'failed')} of {len(files)}, {total_pages} pages")
    print(f"classification (load + classify): {total_pages / total_ours:10.0f} pages/s  ({total_ours:.3f} s)")
    print(f"loading alone:                    {total_pages / total_load:10.0f} pages/s  ({total_load:.3f} s)")
    print(f"pypdfium2 open + page count:      {total_pages / total_pdfium:10.0f} pages/s  ({total_pdfium:.3f} s)")
    print(f"ours / pypdfium2 time ratio: {total_ours / total_pdfium:.2f}x")


if __name__ == "__main__":
    main()
