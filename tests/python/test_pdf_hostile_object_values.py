"""Hostile PDFs whose objects hold millions of values, each hidden from a
count made apart from the PDF library's own reading: every call ends with a
clear ValueError or a bounded result, in a fresh interpreter whose peak
memory stays bounded, within a few seconds per megabyte."""
import hashlib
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


PASSWORD_PAD = bytes.fromhex("28bf4e5e4e758a4164004e56fffa01082e2e00b6d0683e802f0ca9fe6453697a")


def rc4(key, data):
    state = list(range(256))
    j = 0
    for i in range(256):
        j = (j + state[i] + key[i % len(key)]) % 256
        state[i], state[j] = state[j], state[i]
    out = bytearray()
    i = j = 0
    for byte in data:
        i = (i + 1) % 256
        j = (j + state[i]) % 256
        state[i], state[j] = state[j], state[i]
        out.append(byte ^ state[(state[i] + state[j]) % 256])
    return bytes(out)


def rc4_40_encryption(file_id, permissions=-4):
    """The encryption dictionary of 40-bit RC4 under an empty user and owner
    password, and the function that encrypts an object's stream data."""
    owner = rc4(hashlib.md5(PASSWORD_PAD).digest()[:5], PASSWORD_PAD)
    key = hashlib.md5(PASSWORD_PAD + owner + struct.pack("<i", permissions) + file_id).digest()[:5]
    user = rc4(key, PASSWORD_PAD)
    dictionary = b"<< /Filter /Standard /V 1 /R 2 /Length 40 /P %d /O <%s> /U <%s> >>" % (
        permissions, owner.hex().encode(), user.hex().encode())

    def encrypt(number, data):
        return rc4(hashlib.md5(key + struct.pack("<I", number)[:3] + b"\0\0").digest()[:10], data)

    return dictionary, encrypt


def object_stream_pdf(members, after_keyword=b"\n", encrypted=False, hex_encoded=False):
    """Every object a member of one Flate object stream (object 7), listed by
    a cross-reference stream (object 8): `members` are objects 1..6; the
    object stream's data follows `after_keyword`. Encrypted: 40-bit RC4
    under an empty password (the dictionary is object 9). Hex encoded: the
    Flate data is also ASCIIHex encoded."""
    offsets = []
    body = bytearray()
    for member in members:
        offsets.append(len(body))
        body += member.encode("latin-1") + b"\n"
    header = " ".join(f"{number} {offset}" for number, offset in enumerate(offsets, start=1)).encode() + b"\n"
    packed = zlib.compress(header + bytes(body), 9)
    filters = b"/FlateDecode"
    if hex_encoded:
        packed = packed.hex().encode() + b">"
        filters = b"[/ASCIIHexDecode /FlateDecode]"
    file_id = hashlib.md5(b"object stream").digest()
    encryption, encrypt = rc4_40_encryption(file_id)
    if encrypted:
        packed = encrypt(7, packed)
    out = bytearray(b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n")
    stream_offset = len(out)
    out += (b"7 0 obj\n<< /Type /ObjStm /N %d /First %d /Length %d /Filter %s >>\nstream"
            % (len(members), len(header), len(packed), filters) + after_keyword + packed + b"\nendstream\nendobj\n")
    encryption_offset = len(out)
    out += b"9 0 obj\n" + encryption + b"\nendobj\n"
    xref_offset = len(out)
    rows = [struct.pack(">BIH", 0, 0, 65535)]
    rows += [struct.pack(">BIH", 2, 7, index) for index in range(len(members))]
    rows += [struct.pack(">BIH", 1, stream_offset, 0), struct.pack(">BIH", 1, xref_offset, 0)]
    rows += [struct.pack(">BIH", 1, encryption_offset, 0)]
    table = b"".join(rows)
    trailer = b"/Encrypt 9 0 R /ID [<%s> <%s>]" % (file_id.hex().encode(), file_id.hex().encode()) if encrypted else b""
    out += (b"8 0 obj\n<< /Type /XRef /Size 10 /W [1 4 2] /Root 1 0 R %s /Length %d >>\nstream\n"
            % (trailer, len(table)) + table + b"\nendstream\nendobj\nstartxref\n%d\n%%%%EOF\n" % xref_offset)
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


@pytest.mark.parametrize("encrypted, hex_encoded", [(True, False), (False, True), (True, True)],
                         ids=["encrypted", "other-filter", "encrypted-other-filter"])
def test_object_stream_members_are_counted_through_encryption_and_filters(tmp_path, encrypted, hex_encoded):
    # The same 8 million widths in an object stream the reader must decrypt
    # (RC4 under an empty password), or decode by a filter it does not
    # inflate itself: its members are charged all the same.
    members = one_font_page(WIDE_FONT) + ["[" + " 0" * 8_000_000 + " ]"]
    members[3] = "<< /Length 0 >>"
    data = object_stream_pdf(members, encrypted=encrypted, hex_encoded=hex_encoded)
    assert len(data) < 100_000
    assert_refused(run_timed(tmp_path, data))


@pytest.mark.parametrize("dictionary", [b"/Type /ObjXtm ", b"%Type /ObjStm\n"], ids=["other-type", "comment"])
def test_object_stream_members_are_counted_whatever_its_dictionary_says(tmp_path, dictionary):
    # The library reads members from any stream the cross-reference table
    # points into, whatever its /Type, and reads past a comment.
    members = one_font_page(WIDE_FONT) + ["[" + " 0" * 8_000_000 + " ]"]
    members[3] = "<< /Length 0 >>"
    data = object_stream_pdf(members).replace(b"/Type /ObjStm ", dictionary)
    assert_refused(run_timed(tmp_path, data))


def test_an_encrypted_object_stream_within_the_budget_reads(tmp_path):
    # Decryption counts the members exactly: 1.8 million widths pass.
    members = one_font_page(WIDE_FONT) + ["[" + " 0" * 1_800_000 + " ]"]
    members[3] = "<< /Length 0 >>"
    (result,) = run_timed(tmp_path, object_stream_pdf(members, encrypted=True), ("markdown_from_bytes",))
    assert result["ok"], result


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
