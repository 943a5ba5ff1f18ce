"""Hostile PDFs through the whole PDF road (markdown_from_bytes and
extract_ir_json): each call ends with Markdown or a clear ValueError, in a
fresh interpreter whose peak memory growth during the call is bounded."""
import json
import os
import re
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
# Inputs of hundreds of megabytes, which the sanitizer build runs at a tenth
# of the speed: the normal build checks their bounds, and the smaller cases
# beside them and the fuzz targets take the same code under the sanitizers.
HEAVY = pytest.mark.skipif(SANITIZED, reason="hundreds of megabytes of input: checked by the normal build")
SLOW_UNDER_SANITIZER = pytest.mark.skipif(SANITIZED, reason="a minute under the sanitizer, where cases beside it "
                                                            "check the same bound: checked by the normal build")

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
        if name.endswith("_batch"):
            # Two documents on two worker threads: the first one's outcome.
            text = getattr(_quorvane, name)([data, data], "pdf", workers=2)[0]
        elif name.startswith("inspect_"):
            text = getattr(_quorvane, name)(data)
        else:
            text = getattr(_quorvane, name)(data, format="pdf")
        results.append({"ok": True, "text": text})
    except ValueError as error:
        results.append({"ok": False, "error": str(error)})
after = high_water_kib()
print(json.dumps({"results": results, "growth_mb": (after - before) / 1024, "peak_mb": after / 1024}))
"""


def run_hostile(tmp_path, data, functions=("markdown_from_bytes", "extract_ir_json"), env=None):
    """Each function's outcome on `data` in a fresh interpreter: a dict with
    "ok" and the text, or the error message. Fails on a crash, a hang or
    memory growth past the bound."""
    path = tmp_path / "hostile.pdf"
    path.write_bytes(data)
    done = subprocess.run([sys.executable, "-c", CALL, str(path), *functions],
                          capture_output=True, text=True, timeout=TIME_BOUND_S, env=env)
    assert done.returncode == 0, done.stderr[-2000:]
    report = json.loads(done.stdout)
    assert report["growth_mb"] < MEMORY_BOUND_MB, report["growth_mb"]
    assert report["peak_mb"] < MEMORY_BOUND_MB, report["peak_mb"]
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


@HEAVY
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


def form_fan_out(fan, levels):
    """Forms 0 .. levels-1 (objects from 5): each form paints the next `fan`
    times, the last holds `fan` operations."""
    forms = []
    for level in range(levels):
        last = level + 1 == levels
        body = ("q Q\n" if last else "/X Do\n") * fan
        resources = "" if last else f"/XObject << /X {6 + level} 0 R >>"
        forms.append(stream(body, f"/Type /XObject /Subtype /Form /BBox [0 0 10 10] /Resources << {resources} >>"))
    return forms


def test_pages_that_all_paint_one_form_fan_out_are_bounded(tmp_path):
    # 3,000 pages paint the same fan-out of 1.9 million operations, just
    # within a page's form budget: 5.7 billion operations in all, were the
    # budget not also the document's. Pages past it keep their own text.
    pages = 3000
    kids = " ".join(f"{5 + 5 + i} 0 R" for i in range(pages))
    page = (f"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 3 0 R "
            f"/Resources << {HELVETICA} /XObject << /X 5 0 R >> >> >>")
    data = build_pdf(["<< /Type /Catalog /Pages 2 0 R >>", f"<< /Type /Pages /Kids [{kids}] /Count {pages} >>",
                      stream("/X Do " + TEXT), "<< >>", *form_fan_out(18, 5), *([page] * pages)])
    (result,) = run_hostile(tmp_path, data, ("markdown_from_bytes",))
    assert result["ok"] and result["text"].count("Survivor") == pages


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


PAST_64_BITS = "9223372036854775808"


@pytest.mark.parametrize("pages_entry, page_entry", [
    ("", f"/Rotate {PAST_64_BITS}"),
    ("", f"/CropBox [0 0 {PAST_64_BITS}00 792]"),
    ("", f"/UserUnit -{PAST_64_BITS}1 /Annots [{PAST_64_BITS} 0 R]"),
    (f"/Rotate {PAST_64_BITS}", ""),
], ids=["rotate", "crop-box", "negative-and-reference", "pages-node"])
def test_an_integer_past_64_bits_in_the_page_tree_is_ignored(tmp_path, pages_entry, page_entry):
    # The PDF library refuses the whole page (or Pages node) for one such
    # number; the page keeps its text, read as if the entry were not there.
    def document(pages_entry, page_entry):
        return build_pdf(["<< /Type /Catalog /Pages 2 0 R >>",
                          f"<< /Type /Pages /Kids [3 0 R] /Count 1 {pages_entry} >>",
                          f"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] {page_entry} /Contents 4 0 R "
                          f"/Resources << {HELVETICA} >> >>", stream(TEXT)])
    results = run_hostile(tmp_path, document(pages_entry, page_entry))
    assert results[0]["ok"] and "Survivor" in results[0]["text"]
    assert results == run_hostile(tmp_path, document("", ""))


def test_a_page_that_cannot_be_read_is_reported_not_taken_for_a_scan(tmp_path):
    # Page 1 is a number where a page dictionary belongs: it is listed as
    # damaged beside page 2's text; alone, the document fails with its fault.
    page = f"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << {HELVETICA} >> >>"
    both = build_pdf(["<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [5 0 R 3 0 R] /Count 2 >>",
                      page, stream(TEXT), "42"])
    markdown, ir = run_hostile(tmp_path, both)
    assert markdown["ok"] and "Survivor" in markdown["text"]
    diagnostics = json.loads(ir["text"])["pdf"]["diagnostics"]
    assert diagnostics["classification"] != "Scanned" and diagnostics["pages_needing_ocr"] == [1]
    alone = build_pdf(["<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", "42"])
    results = run_hostile(tmp_path, alone)
    assert [result.get("error") for result in results] == ["PDF parsing error: page 1 cannot be read"] * 2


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


ALL_FUNCTIONS = ("markdown_from_bytes", "extract_ir_json", "inspect_pdf_json", "inspect_pdf_fonts_json",
                 "markdown_from_bytes_batch")


def chain_of_page_nodes(depth):
    """Catalog 1 and `depth` Pages nodes (2 ..), each the only kid of the
    one before, above one page."""
    objects = ["<< /Type /Catalog /Pages 2 0 R >>"]
    for level in range(depth):
        parent = f"/Parent {level + 1} 0 R " if level else ""
        objects.append(f"<< /Type /Pages {parent}/Kids [{level + 3} 0 R] /Count 1 >>")
    page = depth + 2
    objects += [f"<< /Type /Page /Parent {page - 1} 0 R /MediaBox [0 0 612 792] /Contents {page + 1} 0 R "
                f"/Resources << {HELVETICA} >> >>", stream(TEXT)]
    return build_pdf(objects)


def without_exit_leak_check():
    """The environment for a child whose exit skips the sanitizer's leak
    check: in this child (all five functions, two worker threads) the leak
    checker of GCC 12's runtime crashes reading the main thread's dynamic TLS
    table ("Tracer caught signal 11"), a fault of the runtime, not a leak. The
    same code is leak-checked by the batch and single-call tests."""
    if not SANITIZED:
        return None
    env = dict(os.environ)
    env["ASAN_OPTIONS"] = env.get("ASAN_OPTIONS", "") + ":detect_leaks=0"
    return env


def test_a_page_tree_too_deep_to_list_is_refused_by_every_function(tmp_path):
    # 40,000 nested page tree nodes: listing them by recursion overflows the
    # stack, on the calling thread and on a worker's alike.
    results = run_hostile(tmp_path, chain_of_page_nodes(40_000), ALL_FUNCTIONS, env=without_exit_leak_check())
    # A batch names the document that failed: both copies fail, on two
    # workers, and the one that fails first is named.
    *single, batch = [result.get("error") for result in results]
    assert single == ["PDF parsing error: page tree too deep"] * len(single)
    assert re.fullmatch(r"document [12]: PDF parsing error: page tree too deep", batch), batch
    # A chain at a sound depth is read.
    assert_clean(run_hostile(tmp_path, chain_of_page_nodes(200), ("markdown_from_bytes",)), "Survivor")


def one_pages_node_listing(kids, extra=()):
    """Catalog 1, Pages 2 listing `kids`, page 3 drawing object 4, then `extra`."""
    return build_pdf(["<< /Type /Catalog /Pages 2 0 R >>", f"<< /Type /Pages /Kids [{kids}] /Count 1 >>",
                      f"<< /Type /Page /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << {HELVETICA} >> >>",
                      stream(TEXT), *extra])


def shared_page_nodes(levels):
    """Pages nodes that each list the next one twice, above one page:
    2**levels listings of it from a file of a few kilobytes."""
    objects = ["<< /Type /Catalog /Pages 2 0 R >>"]
    for level in range(levels):
        objects.append(f"<< /Type /Pages /Kids [{level + 3} 0 R {level + 3} 0 R] /Count {2 ** (levels - level)} >>")
    objects += [f"<< /Type /Page /MediaBox [0 0 612 792] /Contents {levels + 3} 0 R /Resources << {HELVETICA} >> >>",
                stream(TEXT)]
    return build_pdf(objects)


@pytest.mark.parametrize("data, repeats", [
    (one_pages_node_listing(" ".join(["3 0 R"] * 1_000_000)), 999_999),
    (shared_page_nodes(24), 2 ** 24 - 1),
], ids=["one-page-listed-a-million-times", "shared-nodes"])
def test_a_page_listed_over_and_over_is_refused(tmp_path, data, repeats):
    # The PDF library makes a copy of a page for every listing after its
    # first, about 5 KB each.
    results = run_hostile(tmp_path, data, ("markdown_from_bytes", "inspect_pdf_json"))
    expected = f"PDF parsing error: page tree too large: {repeats} repeated page listings"
    assert [result.get("error") for result in results] == [expected] * 2


def test_a_page_listed_a_few_times_is_read(tmp_path):
    results = run_hostile(tmp_path, one_pages_node_listing("3 0 R 3 0 R 3 0 R"), ("inspect_pdf_json",))
    assert results[0]["ok"] and json.loads(results[0]["text"])["page_count"] == 3


def actual_text_by_reference(repeats=65_536):
    # One property list (object 6) whose ActualText (object 5) is 64 KiB,
    # named by reference by `repeats` marked shows at distinct places.
    body = "".join(f"/Span 6 0 R BDC BT /F1 12 Tf {i % 600} {i // 600 % 800} Td (x) Tj ET EMC\n"
                   for i in range(repeats))
    return one_page(flate_stream(body), HELVETICA, ["(" + "A" * 65536 + ")", "<< /ActualText 5 0 R >>"])


def tounicode_amplifier(shows=100_000):
    # One code mapped to 32,768 characters and shown 100,000 times; the
    # destination is read to its 512-byte bound (256 characters).
    cmap = ("/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
            "1 begincodespacerange <00> <FF> endcodespacerange\n"
            "1 beginbfchar <41> <" + "0042" * 32_768 + "> endbfchar\n"
            "endcmap CMapName currentdict /CMap defineresource pop end end\n")
    font = "/Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica /ToUnicode 5 0 R >> >>"
    return one_page(flate_stream("BT /F1 12 Tf 72 720 Td " + "(A) Tj " * shows + "ET\n"), font, [flate_stream(cmap)])


def form_painted_often(paints=500_000):
    # A form showing 1,000 characters, painted 500,000 times on one page.
    form = stream("BT /F1 12 Tf 0 0 Td (" + "W" * 1000 + ") Tj ET",
                  f"/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources << {HELVETICA} >>")
    return one_page(flate_stream("/X1 Do\n" * paints), HELVETICA + " /XObject << /X1 5 0 R >>", [form])


def link_listed_often(listings=100_000):
    # One link annotation with a 64 KiB URI, listed 100,000 times by the page.
    link = f"<< /Type /Annot /Subtype /Link /Rect [0 0 10 10] /A << /S /URI /URI ({'u' * 65536}) >> >>"
    return build_pdf(["<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                      f"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Annots 5 0 R "
                      f"/Resources << {HELVETICA} >> >>",
                      stream(TEXT), "[" + " ".join(["6 0 R"] * listings) + "]", link])


def form_fields(fields, extra):
    return build_pdf(["<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [5 0 R] >> >>",
                      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                      f"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
                      f"/Resources << {HELVETICA} >> >>", stream(TEXT), fields, *extra])


def field_with_many_kids(kids=100_000):
    # A field with a 64 KiB name whose Kids (object 6) list one kid 100,000
    # times.
    return form_fields(f"<< /T ({'n' * 65536}) /FT /Tx /Kids 6 0 R >>",
                       ["[" + " ".join(["7 0 R"] * kids) + "]", "<< /T (kid) /V (value) >>"])


def fields_nested_deep(depth=256):
    # 256 nested fields, each named by reference to one 64 KiB string.
    chain = [f"<< /T 6 0 R /FT /Tx /Kids [{8 + level} 0 R] >>" for level in range(depth - 1)]
    return form_fields("<< /T 6 0 R /FT /Tx /Kids [7 0 R] >>",
                       [f"({'n' * 65536})", *chain, "<< /T 6 0 R /V (value) >>"])


@pytest.mark.parametrize("build", [pytest.param(actual_text_by_reference, marks=SLOW_UNDER_SANITIZER),
                                   tounicode_amplifier, pytest.param(form_painted_often, marks=SLOW_UNDER_SANITIZER),
                                   link_listed_often,
                                   field_with_many_kids, fields_nested_deep],
                         ids=lambda build: build.__name__)
def test_text_that_grows_inside_one_page_is_bounded(tmp_path, build):
    assert_clean(run_hostile(tmp_path, build()))


@HEAVY
def test_one_long_string_on_a_page_is_written_in_bounded_memory(tmp_path):
    # A 200 KB page shows one string of 200 MB: its Markdown is within the
    # output budget, and the call holds few copies of it at once.
    content = b"BT /F1 12 Tf 72 720 Td (" + b"a" * (200 << 20) + b") Tj ET"
    data = one_page(stream(zlib.compress(content, 9), "/Filter /FlateDecode"))
    for function in ("markdown_from_bytes", "extract_ir_json"):  # one at a time: the child keeps each result
        (result,) = run_hostile(tmp_path, data, (function,))
        assert result["ok"] and "a" * 1000 in result["text"]


def test_a_tounicode_destination_is_read_to_its_bound(tmp_path):
    (result,) = run_hostile(tmp_path, tounicode_amplifier(shows=2), ("markdown_from_bytes",))
    assert result["ok"] and "B" * 512 in result["text"] and "B" * 513 not in result["text"]


def test_a_field_name_stops_growing_at_its_bound(tmp_path):
    (result,) = run_hostile(tmp_path, fields_nested_deep(depth=4), ("markdown_from_bytes",))
    # Each level would add a 64 KiB partial name: only the first is kept,
    # cut to the bound.
    assert result["ok"]
    assert [len(name) for name in re.findall(r"(n+): value", result["text"])] == [16384]


def tagged_table_with_repeated_marked_content(repeats=2_000, cells=30):
    # A tagged table whose first row holds 30 cells that each name marked
    # content 0 (about 1 MB of words) 2,000 times.
    words = "".join(f"BT /F1 10 Tf {72 + (i % 40) * 12} {700 - i // 40 % 60 * 10} Td (w{i % 97}) Tj ET\n"
                    for i in range(22_000))
    body = ("/TD << /MCID 0 >> BDC\n" + words + "EMC\n"
            "/TD << /MCID 1 >> BDC BT /F1 10 Tf 300 700 Td (b) Tj ET EMC\n"
            "/TD << /MCID 2 >> BDC BT /F1 10 Tf 72 600 Td (c) Tj ET EMC\n"
            "/TD << /MCID 3 >> BDC BT /F1 10 Tf 300 600 Td (d) Tj ET EMC\n")
    first_row = " ".join(["9 0 R"] * (cells - 1))
    return build_pdf([
        "<< /Type /Catalog /Pages 2 0 R /StructTreeRoot 5 0 R /MarkInfo << /Marked true >> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        f"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /StructParents 0 "
        f"/Resources << {HELVETICA} >> >>",
        flate_stream(body),
        "<< /Type /StructTreeRoot /K 6 0 R >>",
        "<< /Type /StructElem /S /Table /P 5 0 R /K [7 0 R 8 0 R] >>",
        f"<< /Type /StructElem /S /TR /P 6 0 R /K [{first_row} 10 0 R] >>",
        "<< /Type /StructElem /S /TR /P 6 0 R /K [11 0 R 12 0 R] >>",
        "<< /Type /StructElem /S /TD /P 7 0 R /Pg 3 0 R /K 13 0 R >>",
        "<< /Type /StructElem /S /TD /P 7 0 R /Pg 3 0 R /K 1 >>",
        "<< /Type /StructElem /S /TD /P 8 0 R /Pg 3 0 R /K 2 >>",
        "<< /Type /StructElem /S /TD /P 8 0 R /Pg 3 0 R /K 3 >>",
        "[" + " ".join(["0"] * repeats) + "]",
    ])


def test_a_tagged_cell_naming_marked_content_over_and_over_is_bounded(tmp_path):
    assert_clean(run_hostile(tmp_path, tagged_table_with_repeated_marked_content()))


@HEAVY
def test_fonts_with_huge_tounicode_maps_are_bounded(tmp_path):
    # Six fonts, each with a 250 MB ToUnicode map that replaces one code's
    # 255-character text over and over: replaced texts must not pile up.
    block = b"100 beginbfchar\n" + (b"<41> <" + b"0042" * 255 + b">\n") * 100 + b"endbfchar\n"
    compressor = zlib.compressobj(6)
    chunk = block * 64
    data = compressor.compress(b"begincmap\n1 begincodespacerange <00> <FF> endcodespacerange\n")
    data += b"".join(compressor.compress(chunk) for _ in range((250 << 20) // len(chunk)))
    data += compressor.flush()
    cmap = b"<< /Length %d /Filter /FlateDecode >>\nstream\n" % len(data) + data + b"\nendstream"
    fonts = " ".join(f"/F{i} << /Type /Font /Subtype /Type1 /BaseFont /Helvetica /ToUnicode {5 + i} 0 R >>"
                     for i in range(6))
    content = "BT " + " ".join(f"/F{i} 12 Tf 72 {700 - 20 * i} Td (A) Tj" for i in range(6)) + " ET"
    (result,) = run_hostile(tmp_path, one_page(stream(content), f"/Font << {fonts} >>", [cmap] * 6),
                            ("markdown_from_bytes",))
    assert result["ok"] and "B" * 255 in result["text"]


def test_a_form_of_many_fields_is_bounded(tmp_path):
    # 36 MB of small fields: the walk stops after the most field objects it
    # may read, so the PDF library parses no more than those.
    count = 460_000
    refs = " ".join(f"{6 + i} 0 R" for i in range(count))
    data = form_fields(f"<< /T (form) /Kids [{refs}] >>", ["<< /T (f) /FT /Tx /V (v) >>"] * count)
    (result,) = run_hostile(tmp_path, data, ("markdown_from_bytes",))
    assert result["ok"] and "form.f: v" in result["text"]


@pytest.mark.parametrize("name_bytes", [pytest.param(2100, marks=HEAVY), 2200])
def test_a_long_page_of_fields_under_a_long_name_stays_bounded(tmp_path, name_bytes):
    # 100,000 fields on one line under a long parent name: over 200 MB of
    # Markdown, written without holding the line's text twice or growing the
    # page, or the document rendered from the pages, by doubling.
    count = 100_000
    refs = " ".join(f"{6 + i} 0 R" for i in range(count))
    data = form_fields(f"<< /T ({'p' * name_bytes}) /Kids [{refs}] >>", ["<< /T (f) /FT /Tx /V (v) >>"] * count)
    (result,) = run_hostile(tmp_path, data, ("markdown_from_bytes",))
    assert result["ok"] and "p" * name_bytes + ".f: v" in result["text"]


def fonts_with_long_arrays(elements, direct):
    """Six fonts on one page: three whose Differences list `elements` names,
    three whose Widths list `elements` numbers; the arrays inside the fonts
    or objects of their own."""
    arrays = ["[0" + " /a" * elements + "]", "[" + " 1" * elements + "]"] * 3
    entries = ["/Encoding << /Differences {} >>", "/FirstChar 0 /LastChar 255 /Widths {}"] * 3
    fonts = [f"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica {entry.format(array if direct else f'{11 + i} 0 R')} >>"
             for i, (entry, array) in enumerate(zip(entries, arrays))]
    names = " ".join(f"/F{i} {5 + i} 0 R" for i in range(6))
    return build_pdf([
        "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        f"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Font << {names} >> >> >>",
        stream(TEXT), *fonts, *([] if direct else arrays)])


@pytest.mark.parametrize("direct", [pytest.param(False, marks=HEAVY), True], ids=["arrays-by-reference", "arrays-inside-the-fonts"])
def test_fonts_with_arrays_of_a_million_values_are_refused_by_every_function(tmp_path, direct):
    # 15 MB of arrays: the PDF library would build each value at about 270
    # bytes, 1.6 GiB in all, whichever function reads the fonts.
    results = run_hostile(tmp_path, fonts_with_long_arrays(1_000_000, direct), ALL_FUNCTIONS,
                          env=without_exit_leak_check())
    *single, batch = [result.get("error") for result in results]
    expected = r"PDF parsing error: objects too large: \d+ values \(the limit is 2000000 values\)"
    assert all(re.fullmatch(expected, error or "") for error in single), single
    assert re.fullmatch(r"document [12]: " + expected, batch or ""), batch


def test_long_objects_within_the_value_bound_and_long_streams_are_read(tmp_path):
    # Arrays of 100,000 values each, and a content stream of 3.5 million
    # numbers, whose data is no object's values.
    content = TEXT + "\n" + "1 0 0 1 0 0 cm\n" * 500_000
    assert_clean(run_hostile(tmp_path, fonts_with_long_arrays(100_000, direct=False), ("markdown_from_bytes",)),
                 "Survivor")
    assert_clean(run_hostile(tmp_path, one_page(stream(content)), ("markdown_from_bytes",)), "Survivor")


def shared_empty_page_nodes(levels):
    """Pages nodes that each list the next one twice, down to an empty one,
    beside one page: 2**levels listings of nodes that hold nothing."""
    objects = ["<< /Type /Catalog /Pages 2 0 R >>",
               f"<< /Type /Pages /Kids [3 0 R {levels + 3} 0 R] /Count 1 >>"]
    objects += [f"<< /Type /Pages /Kids [{level + 4} 0 R {level + 4} 0 R] /Count 0 >>" for level in range(levels - 1)]
    objects += ["<< /Type /Pages /Kids [] /Count 0 >>",
                f"<< /Type /Page /MediaBox [0 0 612 792] /Contents {levels + 4} 0 R /Resources << {HELVETICA} >> >>",
                stream(TEXT)]
    return build_pdf(objects)


@pytest.mark.parametrize("data", [shared_empty_page_nodes(60), shared_page_nodes(13)],
                         ids=["empty-nodes-shared-2**60-times", "page-under-nodes-shared-8192-times"])
def test_a_page_tree_of_shared_nodes_is_read_within_bounds(tmp_path, data):
    # Nodes listed again are copied so that their pages are read again; a
    # node that holds no page is passed over however often it is listed.
    assert_clean(run_hostile(tmp_path, data, ("markdown_from_bytes",)), "Survivor")
