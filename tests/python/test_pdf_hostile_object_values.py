"""Hostile PDFs whose objects hold millions of values, each hidden from a
count made apart from the PDF library's own reading: every call ends with a
clear ValueError or a bounded result, in a fresh interpreter whose peak
memory stays bounded, within a few seconds per megabyte."""
import re
import struct
import time
import zlib

import pytest

from fixtures.pdf_builder import build_pdf, stream
from test_pdf_hostile import SANITIZED, TEXT, run_hostile

REFUSED = r"PDF parsing error: objects too large: \d+ values \(the limit is 2000000 values\)"


def run_timed(tmp_path, data, functions=("markdown_from_bytes", "extract_ir_json")):
    """run_hostile, also held to max(20 s, 5 s per MB of input) a call."""
    started = time.monotonic()
    results = run_hostile(tmp_path, data, functions)
    bound = max(20.0, 5.0 * len(data) / 1e6) * len(functions) * (4 if SANITIZED else 1)
    assert time.monotonic() - started < bound
    return results


def assert_refused(results):
    for result in results:
        assert re.fullmatch(REFUSED, result.get("error") or ""), result


PAGE = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Font << {} >> >> >>"


def one_font_page(font):
    """Catalog 1, Pages 2, page 3, content 4, font 5 (`font`), and nothing
    after: the page shows TEXT with the font."""
    return ["<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            PAGE.format("/F1 5 0 R"), stream(TEXT), font]


WIDE_FONT = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FirstChar 0 /LastChar 255 /Widths 6 0 R >>"


def test_a_keyword_inside_an_array_does_not_end_its_count(tmp_path):
    # "endobj" inside the widths: the library reads on past it, through
    # 4.2 million numbers (8.4 MB, over 1 GiB of its values).
    data = build_pdf(one_font_page(WIDE_FONT) + ["[ endobj stream" + " 0" * 4_200_000 + " ]"])
    assert_refused(run_timed(tmp_path, data))


def object_stream_pdf(members, after_keyword=b"\n"):
    """Every object a member of one Flate object stream (object 7), listed by
    a cross-reference stream (object 8): `members` are objects 1..6; the
    object stream's data follows `after_keyword`."""
    offsets = []
    body = bytearray()
    for member in members:
        offsets.append(len(body))
        body += member.encode("latin-1") + b"\n"
    header = " ".join(f"{number} {offset}" for number, offset in enumerate(offsets, start=1)).encode() + b"\n"
    packed = zlib.compress(header + bytes(body), 9)
    out = bytearray(b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n")
    stream_offset = len(out)
    out += (b"7 0 obj\n<< /Type /ObjStm /N %d /First %d /Length %d /Filter /FlateDecode >>\nstream"
            % (len(members), len(header), len(packed)) + after_keyword + packed + b"\nendstream\nendobj\n")
    xref_offset = len(out)
    rows = [struct.pack(">BIH", 0, 0, 65535)]
    rows += [struct.pack(">BIH", 2, 7, index) for index in range(len(members))]
    rows += [struct.pack(">BIH", 1, stream_offset, 0), struct.pack(">BIH", 1, xref_offset, 0)]
    table = b"".join(rows)
    out += (b"8 0 obj\n<< /Type /XRef /Size 9 /W [1 4 2] /Root 1 0 R /Length %d >>\nstream\n" % len(table) + table
            + b"\nendstream\nendobj\nstartxref\n%d\n%%%%EOF\n" % xref_offset)
    return bytes(out)


@pytest.mark.parametrize("after_keyword", [b"\n", b" " * 40 + b"\r\n"], ids=["end-of-line", "blanks"])
def test_object_stream_members_are_counted(tmp_path, after_keyword):
    # A 16 KB file whose object stream holds 8 million widths (16 MB
    # inflated, 2 GiB of the library's values); the library passes over
    # blanks after the "stream" keyword to find the data.
    members = one_font_page(WIDE_FONT) + ["[" + " 0" * 8_000_000 + " ]"]
    members[3] = "<< /Length 0 >>"  # a member cannot be a stream; the page reads as blank
    data = object_stream_pdf(members, after_keyword)
    assert len(data) < 100_000
    assert_refused(run_timed(tmp_path, data))


def test_cross_reference_decoys_inside_a_large_object_do_not_split_its_count(tmp_path):
    # 4.2 million widths, with a cross-reference entry every 4,000 bytes of
    # them for objects nothing uses.
    widths = "[" + " 0" * 4_200_000 + " ]"
    data = build_pdf(one_font_page(WIDE_FONT) + [widths])
    start = data.index(b"6 0 obj")
    decoys = list(range(start + 4000, start + len(widths), 4000))
    xref = data.index(b"xref\n")
    entries = b"".join(b"%010d 00000 n \n" % offset for offset in decoys)
    count = 7 + len(decoys)
    table = data[xref:data.index(b"trailer")]
    table = table.replace(b"xref\n0 7\n", b"xref\n0 %d\n" % count) + entries
    tail = data[data.index(b"trailer"):].replace(b"/Size 7", b"/Size %d" % count)
    data = data[:xref] + table + tail
    assert_refused(run_timed(tmp_path, data))


def test_objects_found_by_rebuilding_a_damaged_table_are_counted(tmp_path):
    # The table gives the font a wrong offset and does not list the widths:
    # the library rebuilds its table when it reads the font, and then finds
    # 4.2 million widths the table never named.
    data = build_pdf(one_font_page(WIDE_FONT) + ["[" + " 0" * 4_200_000 + " ]"])
    xref = data.index(b"xref\n")
    rows = data[xref:].split(b"\n")
    rows[7] = b"%010d 00000 n " % 20  # object 5: inside the catalog's header
    rows[8] = b"0000000000 65535 f "  # object 6: not in use
    data = data[:xref] + b"\n".join(rows)
    for result in run_timed(tmp_path, data):
        # The font reads as damaged once the budget is spent; the page keeps
        # its text or the document is refused.
        assert (result["ok"] and "Survivor" in result["text"]) or re.fullmatch(REFUSED, result["error"]), result


def test_many_small_objects_share_one_budget(tmp_path):
    # 2,300 fonts of 1,900 widths each: every object under 4 KiB, 4.4 million
    # values in all (over 1 GiB of the library's values).
    count = 2_300
    fonts = " ".join(f"/F{i} {5 + i} 0 R" for i in range(count))
    font = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FirstChar 0 /LastChar 255 /Widths [{}] >>"
    objects = ["<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
               PAGE.format(fonts), stream(TEXT.replace("/F1", "/F0"))]
    objects += [font.format(" 0" * 1_900)] * count
    assert_refused(run_timed(tmp_path, build_pdf(objects), ("markdown_from_bytes", "inspect_pdf_json")))


def test_a_document_of_many_objects_within_the_budget_reads(tmp_path):
    # 900 fonts of 2,000 widths: 1.8 million values, under the budget.
    count = 900
    fonts = " ".join(f"/F{i} {5 + i} 0 R" for i in range(count))
    font = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FirstChar 0 /LastChar 255 /Widths [{}] >>"
    objects = ["<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
               PAGE.format(fonts), stream(TEXT.replace("/F1", "/F0"))]
    objects += [font.format(" 600" * 2_000)] * count
    (result,) = run_timed(tmp_path, build_pdf(objects), ("markdown_from_bytes",))
    assert result["ok"] and "Survivor" in result["text"], result
