"""Text extraction benchmark: pages per second over the corpus text PDFs
(loading, the document's font decoders and the extraction of every page)
beside pypdfium2 (get_textpage().get_text_range() on every page) and
pdfplumber (extract_text on every page), in the same run. Our figure comes
from the dump tool (tests/tools/pdf_text_dump.cpp) built against the
library, timed inside the process, so process start-up is not counted.

    make build && python3 bench/pdf_text_extraction.py [--repeats N] [--corpus DIR] [--no-plumber]

pdfplumber is installed into the running interpreter when missing (use a
bench virtual environment). Not part of `make test`; timing is reported,
never judged.
"""
import argparse
import os
import pathlib
import subprocess
import sys
import tempfile
import time

ROOT = pathlib.Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tests"))
from pdf_text_tool import build_dump_tool  # noqa: E402

SKIP_PREFIXES = ("scan-", "encrypted-user-password")


def corpus_pdfs(folder):
    return sorted(p for p in folder.glob("*.pdf") if not p.name.startswith(SKIP_PREFIXES))


def ours(tool, files, repeats):
    result = subprocess.run([str(tool), "--time", "--repeat", str(repeats), *map(str, files)],
                            capture_output=True, text=True, check=True)
    timings = {}
    for line in result.stdout.splitlines():
        name, pages, seconds = line.rsplit("\t", 2)
        timings[pathlib.Path(name).name] = (int(pages), float(seconds))
    return timings


def pdfium(files, repeats):
    import pypdfium2

    timings = {}
    for path in files:
        best = None
        pages = 0
        for _ in range(repeats):
            start = time.process_time()
            try:
                document = pypdfium2.PdfDocument(str(path))
            except Exception:
                break
            pages = len(document)
            for index in range(pages):
                page = document[index]
                textpage = page.get_textpage()
                textpage.get_text_range()
                textpage.close()
                page.close()
            document.close()
            elapsed = time.process_time() - start
            best = elapsed if best is None else min(best, elapsed)
        if best is not None:
            timings[path.name] = (pages, best)
    return timings


def plumber(files):
    try:
        import pdfplumber
    except ImportError:
        subprocess.run([sys.executable, "-m", "pip", "install", "-q", "pdfplumber"], check=True)
        import pdfplumber
    timings = {}
    for path in files:
        start = time.process_time()
        try:
            with pdfplumber.open(str(path)) as document:
                pages = len(document.pages)
                for page in document.pages:
                    page.extract_text()
                    page.flush_cache()
        except Exception:
            continue
        timings[path.name] = (pages, time.process_time() - start)
    return timings


def rate(timings, names):
    pages = sum(timings[n][0] for n in names)
    seconds = sum(timings[n][1] for n in names)
    return pages, seconds, pages / seconds if seconds else float("inf")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--repeats", type=int, default=3)
    parser.add_argument("--corpus", type=pathlib.Path,
                        default=pathlib.Path(os.environ.get("QUORVANE_CORPUS") or ROOT.parent / "shared" / "corpus") / "pdf")
    parser.add_argument("--no-plumber", action="store_true")
    args = parser.parse_args()
    files = corpus_pdfs(args.corpus)
    with tempfile.TemporaryDirectory() as tmp:
        tool = build_dump_tool(pathlib.Path(tmp) / "pdf_text_dump")
        if tool is None:
            raise SystemExit("build first: make build")
        our_timings = ours(tool, files, args.repeats)
    peer = pdfium(files, args.repeats)
    plumbed = {} if args.no_plumber else plumber(files)
    names = [n for n in our_timings if n in peer and (args.no_plumber or n in plumbed)]
    print(f"{'file':44s} {'pages':>5s} {'ours p/s':>10s} {'pdfium p/s':>10s} {'plumber p/s':>11s}")
    for name in names:
        pages, seconds = our_timings[name]
        cells = [pages / seconds if seconds else 0, peer[name][0] / peer[name][1] if peer[name][1] else 0]
        cells.append(plumbed[name][0] / plumbed[name][1] if name in plumbed and plumbed[name][1] else 0)
        print(f"{name:44s} {pages:5d} {cells[0]:10.1f} {cells[1]:10.1f} {cells[2]:11.1f}")
    for label, timings in (("ours", our_timings), ("pypdfium2", peer), ("pdfplumber", plumbed)):
        if timings:
            pages, seconds, per_second = rate(timings, names)
            print(f"{label:10s} {pages} pages in {seconds:.3f} s: {per_second:.1f} pages/s")
    if plumbed:
        print(f"ours / pypdfium2: {rate(our_timings, names)[2] / rate(peer, names)[2]:.2f}x, "
              f"ours / pdfplumber: {rate(our_timings, names)[2] / rate(plumbed, names)[2]:.1f}x")


if __name__ == "__main__":
    main()
