"""Rectangle table detection on pages with very many rectangles: our
detector (grouping, table cascade, area search) on synthetic page records,
and pdfplumber's table finder on a PDF drawing the same rectangles.

    make build && python3 bench/rect_tables_bench.py [--rects N] [--peer-rects N]

pdfplumber parses the PDF as well, so its figure includes reading the file;
ours starts from the page records. Not part of `make test`; timing is
reported, never judged.
"""
import argparse
import pathlib
import resource
import subprocess
import sys
import tempfile
import time

from _cpp_bench import compile_bench

LAYOUTS = ["map", "chart", "scatter", "pile", "mesh"]


def ensure_peer():
    try:
        import pdfplumber  # noqa: F401
        import reportlab  # noqa: F401
    except ImportError:
        subprocess.run([sys.executable, "-m", "pip", "install", "-q", "pdfplumber", "reportlab"], check=True)


def map_pdf(path, count):
    """The `map` layout as a PDF: a lattice of 6 x 6 squares 9 units apart."""
    from reportlab.pdfgen import canvas
    side = 1
    while side * side < count:
        side += 1
    size = side * 9 + 20
    pdf = canvas.Canvas(str(path), pagesize=(size, size))
    for i in range(count):
        pdf.rect(10 + (i % side) * 9, 10 + (i // side) * 9, 6, 6, stroke=1, fill=0)
    pdf.save()


def run_peer(path):
    import pdfplumber
    start = time.perf_counter()
    with pdfplumber.open(str(path)) as pdf:
        tables = pdf.pages[0].find_tables()
    seconds = time.perf_counter() - start
    peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024
    return seconds, len(tables), peak


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rects", type=int, default=100_000)
    parser.add_argument("--peer-rects", type=int, default=20_000)
    parser.add_argument("--repeats", type=int, default=3)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as tmp:
        tmp = pathlib.Path(tmp)
        binary = tmp / "rect_tables_bench"
        compile_bench("rect_tables_bench.cpp", binary, ["pdf", "markdown", "core"],
                      packages=["libqpdf", "freetype2", "icu-i18n", "icu-uc", "libpcre2-8", "libdeflate"])
        for layout in LAYOUTS:
            subprocess.run([str(binary), layout, str(args.rects), str(args.repeats)], check=True)
        ensure_peer()
        pdf = tmp / "map.pdf"
        map_pdf(pdf, args.peer_rects)
        ours = subprocess.run([str(binary), "map", str(args.peer_rects), str(args.repeats)], check=True,
                              capture_output=True, text=True).stdout
        print(ours, end="")
        seconds, tables, peak = run_peer(pdf)
        print(f"pdfplumber find_tables on the map PDF, {args.peer_rects} rects: {seconds:.3f} s "
              f"({tables} tables), peak {peak:.1f} MiB")
        ours_seconds = float(ours.split("detect_rect_tables")[1].split("s")[0])
        print(f"map {args.peer_rects} rects: pdfplumber / detect_rect_tables ratio {seconds / ours_seconds:.1f}x")


if __name__ == "__main__":
    main()
