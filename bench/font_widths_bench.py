"""Font widths on a hostile W array, and the decoder table of a long document
whose pages share their fonts: a Type0 font whose descendant's W array
holds a million ranges, each over the whole CID space (0 65535 w). Our width
map writes each CID once (last range wins); the bench reports the time to
load the document and build the widths and decoders of its page, beside
pypdfium2 opening the same file and extracting the page's text (which loads
the font and its widths), in the same run.

    make build && python3 bench/font_widths_bench.py [--ranges N ...] [--repeats R] [--pages P]

The second part builds the decoder table of every page of a P-page document
whose pages all use one Font dictionary of 50 fonts and one form XObject with
50 more, none of which yields a map (their ToUnicode streams and programs are
unreadable, the worst case for a table that only remembers what it stored):
the work must not grow with pages times fonts.

Not part of `make test`; timing is reported, never judged.
"""
import argparse
import pathlib
import resource
import subprocess
import sys
import tempfile
import time

from _cpp_bench import compile_bench


def hostile_pdf(ranges):
    w = " ".join(f"0 65535 {i % 1000}" for i in range(ranges))
    content = b"BT /F1 12 Tf 72 720 Td <00410042> Tj ET"
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>",
        b"<< /Length %d >>\nstream\n" % len(content) + content + b"\nendstream",
        b"<< /Type /Font /Subtype /Type0 /BaseFont /Hostile /Encoding /Identity-H /DescendantFonts [6 0 R] >>",
        b"<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Hostile /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor 7 0 R /W 8 0 R >>",
        b"<< /Type /FontDescriptor /FontName /Hostile /Flags 4 /FontBBox [0 0 1000 1000] /ItalicAngle 0 /Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 >>",
        ("[" + w + "]").encode(),
    ]
    out = bytearray(b"%PDF-1.7\n")
    offsets = []
    for number, body in enumerate(objects, start=1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for offset in offsets:
        out += b"%010d 00000 n \n" % offset
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    return bytes(out)


def shared_fonts_pdf(pages, fonts=50):
    objects = {}
    def add(body):
        objects[len(objects) + 1] = body
        return len(objects)
    junk = add(b"<< /Length 9 >>\nstream\nnot a map\nendstream")
    font_refs = []
    for i in range(2 * fonts):
        program = add(b"<< /Length 9 >>\nstream\nnot fonts\nendstream")
        tounicode = add(b"<< /Length 9 >>\nstream\nnot a map\nendstream")
        font_refs.append(add(b"<< /Type /Font /Subtype /TrueType /ToUnicode %d 0 R /FontDescriptor << /FontFile2 %d 0 R >> >>" % (tounicode, program)))
    page_fonts = add(b"<< " + b" ".join(b"/F%d %d 0 R" % (i, r) for i, r in enumerate(font_refs[:fonts])) + b" >>")
    form_fonts = b"<< " + b" ".join(b"/G%d %d 0 R" % (i, r) for i, r in enumerate(font_refs[fonts:])) + b" >>"
    form = add(b"<< /Subtype /Form /Length 0 /Resources << /Font " + form_fonts + b" >> >>\nstream\n\nendstream")
    resources = add(b"<< /Font %d 0 R /XObject << /X %d 0 R >> >>" % (page_fonts, form))
    content = add(b"<< /Length 6 >>\nstream\n/X Do\nendstream")
    tree = len(objects) + 1 + pages
    kids = [add(b"<< /Type /Page /Parent %d 0 R /MediaBox [0 0 612 792] /Contents %d 0 R /Resources %d 0 R >>" % (tree, content, resources)) for _ in range(pages)]
    assert add(b"<< /Type /Pages /Kids [" + b" ".join(b"%d 0 R" % k for k in kids) + b"] /Count %d >>" % pages) == tree
    catalog = add(b"<< /Type /Catalog /Pages %d 0 R >>" % tree)
    del junk
    out = bytearray(b"%PDF-1.7\n")
    offsets = []
    for number in range(1, len(objects) + 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % number + objects[number] + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for offset in offsets:
        out += b"%010d 00000 n \n" % offset
    out += b"trailer\n<< /Size %d /Root %d 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, catalog, xref)
    return bytes(out)


def pdfium_all_pages(path):
    import pypdfium2 as pdfium
    start = time.perf_counter()
    document = pdfium.PdfDocument(str(path))
    for page in document:
        page.get_textpage().get_text_range()
    return (time.perf_counter() - start) * 1000


def run_pdfium(path):
    import pypdfium2 as pdfium
    start = time.perf_counter()
    document = pdfium.PdfDocument(str(path))
    page = document[0]
    text = page.get_textpage().get_text_range()
    elapsed = (time.perf_counter() - start) * 1000
    return elapsed, len(text)


def pdfium_child(path):
    try:
        elapsed, chars = run_pdfium(path)
    except ImportError:
        print("not installed")
        return
    peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss // 1024
    print(f"open+text_ms {elapsed:.1f} chars {chars} peak_rss_mib {peak}")


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--pdfium":
        return pdfium_child(sys.argv[2])
    parser = argparse.ArgumentParser()
    parser.add_argument("--ranges", type=int, nargs="+", default=[250_000, 500_000, 1_000_000])
    parser.add_argument("--repeats", type=int, default=3)
    parser.add_argument("--pages", type=int, nargs="+", default=[250, 1000])
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as folder:
        folder = pathlib.Path(folder)
        binary = folder / "font_widths_bench"
        compile_bench("font_widths_bench.cpp", binary, ["pdf", "markdown", "xlsx", "pptx", "docx", "core"],
                      includes=["core", "pdf"], grouped=True,
                      packages=["libqpdf", "freetype2", "icu-uc", "icu-i18n", "libdeflate", "libpcre2-8"], link=["-lpthread"])
        for ranges in args.ranges:
            pdf = folder / f"hostile-w-{ranges}.pdf"
            pdf.write_bytes(hostile_pdf(ranges))
            print(f"{pdf.stat().st_size / 1e6:.1f} MB file, W array of {ranges} ranges over CIDs 0-65535")
            ours = subprocess.run([str(binary), str(pdf), str(args.repeats)], check=True, capture_output=True, text=True)
            print("  ours:     ", " ".join(ours.stdout.split()))
            # pypdfium2 in a child process of its own, so that its peak memory is its own.
            peer = subprocess.run([sys.executable, __file__, "--pdfium", str(pdf)], capture_output=True, text=True)
            print("  pypdfium2:", peer.stdout.strip() or peer.stderr.strip().splitlines()[-1])
        for pages in args.pages:
            pdf = folder / f"shared-fonts-{pages}.pdf"
            pdf.write_bytes(shared_fonts_pdf(pages))
            print(f"{pages} pages sharing 100 fonts (50 on the page, 50 in a form)")
            ours = subprocess.run([str(binary), "--all-pages", str(pdf)], check=True, capture_output=True, text=True)
            print("  ours:     ", " ".join(ours.stdout.split()))
            try:
                print(f"  pypdfium2: open+text of every page_ms {pdfium_all_pages(pdf):.1f}")
            except ImportError:
                print("  pypdfium2: not installed")


if __name__ == "__main__":
    sys.exit(main())
