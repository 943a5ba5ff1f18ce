"""Text and structure of generated pages that stand for common real ones:
CID fonts with predefined CMaps, rotated pages, hyphenated and dashed line
ends, running lines on sparse pages and multi-column centring."""
import pytest

from fixtures.pdf_builder import build_pdf, stream


def cid_font_pdf(cmap, ordering, hex_codes):
    """One page showing `hex_codes` in a non-embedded CID font whose Encoding is
    the predefined CMap `cmap` of the Adobe `ordering` collection."""
    content = "BT /F1 24 Tf 72 700 Td <%s> Tj ET" % hex_codes
    return build_pdf([
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>",
        stream(content),
        "<< /Type /Font /Subtype /Type0 /BaseFont /Song /Encoding /%s /DescendantFonts [6 0 R] >>" % cmap,
        "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /Song /CIDSystemInfo << /Registry (Adobe) /Ordering (%s) "
        "/Supplement 2 >> /FontDescriptor 7 0 R /DW 1000 >>" % ordering,
        "<< /Type /FontDescriptor /FontName /Song /Flags 4 /FontBBox [0 -200 1000 900] /ItalicAngle 0 /Ascent 880 "
        "/Descent -120 /CapHeight 700 /StemV 80 >>",
    ])


# Byte pairs of each collection's CMap that are valid UTF-8 as well: the CMap
# must decide how they read.
@pytest.mark.parametrize("cmap, ordering, codes, text", [
    ("GBK-EUC-H", "GB1", "B9ABCBBECBB5", "\u516c\u53f8\u8bf4"),
    ("GBK-EUC-V", "GB1", "CBBE", "\u53f8"),
    ("90ms-RKSJ-H", "Japan1", "C2B1", "\u30c4\u30a2"),  # half-width kana, written full-width
    ("KSCms-UHC-H", "Korea1", "C6AEC8AD", "\ud2b8\ud654"),
    ("ETen-B5-H", "CNS1", "C4A1", "\u7e82"),
])
def test_predefined_cmap_decides_codes_that_are_also_utf8(qv, cmap, ordering, codes, text):
    markdown = qv.markdown_from_bytes(cid_font_pdf(cmap, ordering, codes))
    assert text in markdown.replace(" ", "").replace("\n", "")
