"""Layout and table-detection benchmark on one synthetic page of 100,000
words and 50,000 segments: our layout pass and detectors (C++, on page
records built in memory), beside pdftotext -layout reading a reportlab PDF of
the same words and strokes (a peer that also parses and extracts, so its
figure is context, not a like-for-like ratio).

    make build && python3 bench/pdf_layout_bench.py [--words N] [--segments N]

Not part of `make test`; timing is reported, never judged.
"""
import argparse
import pathlib
import random
import shutil
import subprocess
import tempfile
import time

from _cpp_bench import compile_bench


def write_pdf(path, words, segments):
    from reportlab.pdfgen import canvas

    lines = (words + 15) // 16
    height = 12 * lines + 100
    pdf = canvas.Canvas(str(path), pagesize=(612, height))
    pdf.setFont("Helvetica", 10)
    rng = random.Random(12345)
    for i in range(words):
        line, right, slot = i // 16, (i // 8) % 2, i % 8
        pdf.drawString((320 if right else 72) + slot * 27, height - 50 - 12 * line, f"word{i % 977}")
    for s in range(segments):
        x, y = rng.randrange(500) + 50, rng.randrange(height)
        if s % 2 == 0:
            pdf.line(x, y, x + 40 + rng.randrange(200), y)
        else:
            pdf.line(x, y, x, y + 30 + rng.randrange(100))
    pdf.save()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--words", type=int, default=100_000)
    parser.add_argument("--segments", type=int, default=50_000)
    parser.add_argument("--repeats", type=int, default=3)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as tmp:
        tmp = pathlib.Path(tmp)
        binary = tmp / "pdf_layout_bench"
        compile_bench("pdf_layout_bench.cpp", binary, ["pdf", "markdown", "core"], includes=["pdf", "core", "markdown"],
                      packages=["icu-uc", "icu-i18n"])
        start = time.perf_counter()
        subprocess.run([str(binary), str(args.words), str(args.segments), str(args.repeats)], check=True)
        ours_total = time.perf_counter() - start
        print(f"{'ours, whole run (x' + str(args.repeats) + ')':28s} {ours_total:9.4f} s")
        if shutil.which("pdftotext"):
            pdf = tmp / "page.pdf"
            write_pdf(pdf, args.words, args.segments)
            best = float("inf")
            for _ in range(args.repeats):
                start = time.perf_counter()
                subprocess.run(["pdftotext", "-layout", str(pdf), str(tmp / "page.txt")], check=True)
                best = min(best, time.perf_counter() - start)
            print(f"{'peer pdftotext -layout':28s} {best:9.4f} s  (parse + extract + layout)")


if __name__ == "__main__":
    main()
