"""Hostile PDFs through the whole PDF road (markdown_from_bytes and
extract_ir_json): each call ends with Markdown or a clear ValueError, in a
fresh interpreter whose peak memory growth during the call is bounded."""
import json
import os
import subprocess
import sys
import zlib

import pytest

from fixtures.pdf_builder import build_pdf, flate_stream, stream

# What a hostile call may add to the process's peak resident memory, and how
# long it may take; the sanitizer build (its runtime preloaded) needs more of
# both.
SANITIZED = "asan" in os.environ.get("LD_PRELOAD", "")
MEMORY_BOUND_MB = 1024 * (3 if SANITIZED else 1)
TIME_BOUND_S = 300 * (4 if SANITIZED else 1)

CALL = r"""
import json, resource, sys
import _quorvane
data = open(sys.argv[1], "rb").read()
def high_water_kib():
    # This process's own high-water mark: the rusage maximum would also count
    # the parent's, which it keeps across exec.
    return next(int(line.split()[1]) for line in open("/proc/self/status") if line.startswith("VmHWM:"))
before = high_water_kib()
results = []
for name in sys.argv[2:]:
    try:
        text = getattr(_quorvane, name)(data, format="pdf")
        results.append({"ok": True, "text": text})
    except ValueError as error:
        results.append({"ok": False, "error": str(error)})
after = high_water_kib()
print(json.dumps({"results": results, "growth_mb": (after - before) / 1024}))
"""


def run_hostile(tmp_path, data, functions=("markdown_from_bytes", "extract_ir_json")):
    """Each function's outcome on `data` in a fresh interpreter: a dict with
    "ok" and the text, or the error message. Fails on a crash, a hang or
    memory growth past the bound."""
    path = tmp_path / "hostile.pdf"
    path.write_bytes(data)
    done = subprocess.run([sys.executable, "-c", CALL, str(path), *functions],
                          capture_output=True, text=True, timeout=TIME_BOUND_S)
    assert done.returncode == 0, done.stderr[-2000:]
    report = json.loads(done.stdout)
    assert report["growth_mb"] < MEMORY_BOUND_MB, report["growth_mb"]
    return report["results"]


def page_tree_pdf(page_count, contents_ref, resources="", extra=()):
    """Catalog 1, Pages 2, then `page_count` pages (objects 3 ..) that all
    draw `contents_ref`; `extra` objects follow the pages."""
    first_extra = 3 + page_count
    kids = " ".join(f"{3 + i} 0 R" for i in range(page_count))
    page = (f"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents {contents_ref.format(first_extra)} "
            f"/Resources << {resources.format(first_extra)} >> >>")
    return build_pdf(["<< /Type /Catalog /Pages 2 0 R >>",
                      f"<< /Type /Pages /Kids [{kids}] /Count {page_count} >>",
                      *([page] * page_count), *extra])


HELVETICA = "/Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >>"


def one_page(content, resources=HELVETICA, extra=()):
    return page_tree_pdf(1, "{0} 0 R", resources, [content, *extra])


def zero_bomb(size):
    """A FlateDecode stream body that inflates to `size` zero bytes."""
    compressor = zlib.compressobj(9)
    chunk = bytes(1 << 20)
    parts = [compressor.compress(chunk) for _ in range(size >> 20)]
    return b"".join(parts) + compressor.flush()


def bomb_stream(size, extra=""):
    data = zero_bomb(size)
    return b"<< /Length %d /Filter /FlateDecode %s >>\nstream\n" % (len(data), extra.encode()) + data + b"\nendstream"


def assert_clean(results, expect_text=None):
    """Every call gave Markdown (holding `expect_text`) or a clear error."""
    for result in results:
        if result["ok"]:
            if expect_text is not None:
                assert expect_text in result["text"]
        else:
            assert result["error"].strip()


TEXT = "BT /F1 12 Tf 72 720 Td (Survivor) Tj ET"


def test_deflate_bomb_in_a_content_stream_fails_that_stream_only(tmp_path):
    # Page 1's content inflates to 1 GiB of zeros, four times the per-stream cap; page 2 still converts.
    data = build_pdf([
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
        f"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 5 0 R /Resources << {HELVETICA} >> >>",
        f"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 6 0 R /Resources << {HELVETICA} >> >>",
        bomb_stream(1 << 30),
        stream(TEXT),
    ])
    assert_clean(run_hostile(tmp_path, data), "Survivor")


def test_deflate_bomb_in_a_font_program_leaves_the_text(tmp_path):
    font = ("/Font << /F1 << /Type /Font /Subtype /TrueType /BaseFont /Bomb /FirstChar 32 /LastChar 126 "
            "/Widths [" + " 500" * 95 + "] /FontDescriptor 6 0 R >> >>")
    data = build_pdf([
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        f"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << {font} >> >>",
        stream(TEXT),
        bomb_stream(1 << 30, "/Length1 4294967295"),
        "<< /Type /FontDescriptor /FontName /Bomb /Flags 32 /FontBBox [0 0 1000 1000] /ItalicAngle 0 "
        "/Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 /FontFile2 5 0 R >>",
    ])
    assert_clean(run_hostile(tmp_path, data), "Survivor")


def with_broken_xref(data, trailer_extra):
    """The file with its trailer given extra entries (a /Prev of our choice)."""
    return data.replace(b"trailer\n<< ", b"trailer\n<< " + trailer_extra + b" ", 1)


def test_cross_reference_sections_that_point_at_each_other_end(tmp_path):
    data = one_page(stream(TEXT))
    start = int(data.rsplit(b"startxref\n", 1)[1].split(b"\n", 1)[0])
    # The trailer's /Prev names its own section: a loop of one.
    looped = with_broken_xref(data, b"/Prev %d" % start)
    assert_clean(run_hostile(tmp_path, looped), "Survivor")
    # /Prev past the end of the file.
    nowhere = with_broken_xref(data, b"/Prev 999999999")
    assert_clean(run_hostile(tmp_path, nowhere), "Survivor")


@pytest.mark.parametrize("kids", [
    "[2 0 R]",              # the root lists itself
    "[3 0 R 5 0 R]",        # an intermediate node lists the root
])
def test_a_page_tree_that_cycles_ends(tmp_path, kids):
    data = build_pdf([
        "<< /Type /Catalog /Pages 2 0 R >>",
        f"<< /Type /Pages /Kids {kids} /Count 2 >>",
        f"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << {HELVETICA} >> >>",
        stream(TEXT),
        "<< /Type /Pages /Parent 2 0 R /Kids [2 0 R 5 0 R 3 0 R] /Count 3 >>",
    ])
    assert_clean(run_hostile(tmp_path, data))


def test_many_pages_sharing_one_huge_content_stream_are_bounded(tmp_path):
    # 100,000 pages, each drawing the same 1 MiB content of text operations:
    # interpreting it for every page would be 100 GiB of work.
    content = (TEXT + "\n") * ((1 << 20) // (len(TEXT) + 1))
    data = page_tree_pdf(100_000, "{0} 0 R", HELVETICA, [flate_stream(content)])
    results = run_hostile(tmp_path, data, ("markdown_from_bytes",))
    assert_clean(results)


def test_many_pages_sharing_one_dense_content_stream_are_bounded(tmp_path):
    # Each page shows 190,000 words, just under the per-page operation
    # limit: 120 pages of it would gather gigabytes of text records within
    # the decode budget, and laying them out would hold them more than once.
    # Pages past the document's record budget read as empty; the first pages
    # keep their text.
    content = "".join(f"BT /F1 1 Tf {i % 600} {(i // 600) % 800} Td (w{i % 10}) Tj ET\n" for i in range(190_000))
    data = page_tree_pdf(120, "{0} 0 R", HELVETICA, [flate_stream(content)])
    (result,) = run_hostile(tmp_path, data, ("markdown_from_bytes",))
    assert result["ok"] and "w7" in result["text"]


def test_pages_sharing_a_stream_larger_in_sum_than_the_decode_budget_keep_their_text(tmp_path):
    # 300 pages draw one 8 MiB stream: 2.4 GiB if every page decoded it
    # again. Measuring the pages decodes it once, so the decode budget is left
    # to the text extraction, which reads the pages it has room for.
    data = page_tree_pdf(300, "{0} 0 R", HELVETICA, [flate_stream(TEXT + "\n" + " " * (8 << 20))])
    assert_clean(run_hostile(tmp_path, data, ("markdown_from_bytes",)), "Survivor")


def test_pages_that_each_paint_their_own_dense_form_are_bounded(tmp_path):
    # Every page paints a form of its own with 900,000 operations in 1.8 MB
    # of content: forms kept across pages must be counted by the operations
    # they hold, which are many times the size of their content.
    page_count = 30
    form = stream(zlib.compress(("q Q\n" * 450_000 + TEXT + "\n").encode()),
                  f"/Filter /FlateDecode /Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources << {HELVETICA} >>")
    kids = " ".join(f"{3 + 3 * i} 0 R" for i in range(page_count))
    objects = ["<< /Type /Catalog /Pages 2 0 R >>", f"<< /Type /Pages /Kids [{kids}] /Count {page_count} >>"]
    for i in range(page_count):
        page = 3 + 3 * i  # the page, then its content, then its form
        objects += [f"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents {page + 1} 0 R "
                    f"/Resources << /XObject << /X {page + 2} 0 R >> >> >>", stream("/X Do"), form]
    assert_clean(run_hostile(tmp_path, build_pdf(objects), ("markdown_from_bytes",)), "Survivor")


def test_ten_million_operations_in_one_content_stream(tmp_path):
    # Past the per-page operation limit the page reads as empty; the
    # detector reads a document of millions of paths as drawn, so the call
    # ends with Markdown without text or a clear error.
    data = build_pdf([
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
        f"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 5 0 R /Resources << {HELVETICA} >> >>",
        f"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 6 0 R /Resources << {HELVETICA} >> >>",
        flate_stream(TEXT + "\n" + "0 0 m 1 1 l S\n" * 3_333_334),
        stream(TEXT),
    ])
    assert_clean(run_hostile(tmp_path, data))


@pytest.mark.parametrize("forms", [
    # A form that draws itself.
    ["<< /Type /XObject /Subtype /Form /BBox [0 0 10 10] /Resources << /XObject << /X 5 0 R >> >> "
     "/Length 6 >>\nstream\n/X Do\nendstream"],
    # Two forms that draw each other, each twice: without a visited set the
    # walk is exponential before any depth cap.
    ["<< /Type /XObject /Subtype /Form /BBox [0 0 10 10] /Resources << /XObject << /X 6 0 R >> >> "
     "/Length 12 >>\nstream\n/X Do /X Do\nendstream",
     "<< /Type /XObject /Subtype /Form /BBox [0 0 10 10] /Resources << /XObject << /X 5 0 R >> >> "
     "/Length 12 >>\nstream\n/X Do /X Do\nendstream"],
])
def test_form_xobject_recursion_ends(tmp_path, forms):
    data = one_page(stream("/X Do " + TEXT), "/XObject << /X 5 0 R >> " + HELVETICA, forms)
    assert_clean(run_hostile(tmp_path, data), "Survivor")


# Page boxes, matrices, text positions, rectangles and widths that are huge,
# or become infinite or NaN once multiplied.
HUGE = "100000000000000000000000000000000000000"
HUGE_CONTENT = f"""{HUGE} 0 0 {HUGE} 0 0 cm
BT /F1 {HUGE} Tf {HUGE} {HUGE} Td (Huge) Tj ET
BT /F1 12 Tf {HUGE} 0 0 {HUGE} -{HUGE} {HUGE} Tm {HUGE} TL T* (Inf) Tj [(A) -{HUGE} (B)] TJ ET
0 0 {HUGE} {HUGE} re f -{HUGE} -{HUGE} m {HUGE} {HUGE} l S
1e38 1e38 1e38 1e38 re f nan nan m inf inf l S
BT /F1 1e38 Tf 1e38 1e38 Td (Exp) Tj ET
"""


@pytest.mark.parametrize("media_box", [f"[0 0 {HUGE} {HUGE}]", f"[-{HUGE} -{HUGE} {HUGE} {HUGE}]",
                                       "[0 0 612 792]", "[0 0 0 0]"])
def test_huge_and_non_finite_coordinates_everywhere(tmp_path, media_box):
    font = (f"/Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FirstChar 32 /LastChar 126 "
            f"/Widths [{(' ' + HUGE) * 95}] >> >>")
    data = build_pdf([
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        f"<< /Type /Page /Parent 2 0 R /MediaBox {media_box} /CropBox {media_box} /UserUnit {HUGE} "
        f"/Rotate 90 /Contents 4 0 R /Resources << {font} >> >>",
        stream(("q " + HUGE_CONTENT + " Q\n") * 50 + TEXT),
    ])
    # Page-covering fills make the detector read the page as a scan, so the
    # outcome is Markdown without text or a clear error.
    assert_clean(run_hostile(tmp_path, data))


def test_a_structure_tree_of_a_million_nodes_is_bounded(tmp_path):
    # A wide tree of 1,000 x 1,000 elements and a chain of 100,000 elements
    # nested one in the next.
    wide_kids = " ".join(f"{8 + i} 0 R" for i in range(1000))
    leaf_row = "<< /Type /StructElem /S /P /K 0 >>" * 1000
    chain_start = 8 + 1000
    chain_length = 100_000
    objects = [
        "<< /Type /Catalog /Pages 2 0 R /MarkInfo << /Marked true >> /StructTreeRoot 5 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        f"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /StructParents 0 "
        f"/Resources << {HELVETICA} >> >>",
        stream("/P << /MCID 0 >> BDC " + TEXT + " EMC"),
        f"<< /Type /StructTreeRoot /K [6 0 R 7 0 R {chain_start} 0 R] >>",
        f"<< /Type /StructElem /S /Document /P 5 0 R /K [{wide_kids}] >>",
        "<< /Type /StructElem /S /P /P 5 0 R /Pg 3 0 R /K 0 >>",
    ]
    objects += [f"<< /Type /StructElem /S /Sect /P 6 0 R /Pg 3 0 R /K [{leaf_row}] >>"] * 1000
    objects += [f"<< /Type /StructElem /S /Div /Pg 3 0 R /K {chain_start + i + 1} 0 R >>"
                for i in range(chain_length - 1)]
    objects.append("<< /Type /StructElem /S /P /Pg 3 0 R /K 0 >>")
    assert_clean(run_hostile(tmp_path, build_pdf(objects)), "Survivor")


def test_an_encrypted_file_without_its_password_fails_clearly(tmp_path):
    from reportlab.lib import pdfencrypt
    from reportlab.pdfgen import canvas
    import io

    def encrypted(user):
        buffer = io.BytesIO()
        page = canvas.Canvas(buffer, encrypt=pdfencrypt.StandardEncryption(user, "owner"))
        page.drawString(72, 720, "Survivor")
        page.showPage()
        page.save()
        return buffer.getvalue()

    for result in run_hostile(tmp_path, encrypted("user")):
        assert not result["ok"] and result["error"].startswith("PDF is encrypted"), result
    # Only an owner password: the file opens with the empty user password.
    assert_clean(run_hostile(tmp_path, encrypted("")), "Survivor")
