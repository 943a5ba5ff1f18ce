"""Fonts whose codes say nothing by themselves: TeX text fonts drawn as Type 3
fonts that name their glyphs by code, and TrueType subsets whose codes pick
glyphs through the program's own cmap. Generated pages, read to Markdown."""
import json
import pathlib
import re

from fixtures.pdf_builder import build_pdf, stream

FONTS = pathlib.Path(__file__).resolve().parents[1] / "fixtures" / "fonts"
PICTOGRAPHS = re.compile("[\u2700-\u27bf]")


def one_page_pdf(content, font, *extra_objects):
    """A page showing `content` with font F1 (object 3), Helvetica as F2 and
    the extra objects from number 6 on."""
    objects = ["<< /Type /Catalog /Pages 2 0 R >>",
               "<< /Type /Pages /Kids [4 0 R] /Count 1 >>",
               font,
               "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 5 0 R "
               "/Resources << /Font << /F1 3 0 R /F2 %d 0 R >> >> >>" % (6 + len(extra_objects)),
               stream(content),
               *extra_objects,
               "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"]
    return build_pdf(objects)


def tex_type3_font(codes):
    """A Type 3 font naming each code "a" + the code, as bitmap-font drivers
    write TeX fonts, with a box glyph for every code."""
    differences = " ".join("%d /a%d" % (code, code) for code in codes)
    procs = " ".join("/a%d 6 0 R" % code for code in codes)
    widths = " ".join("500" for _ in range(256))
    return ("<< /Type /Font /Subtype /Type3 /FontBBox [0 0 500 700] /FontMatrix [0.001 0 0 0.001 0 0] "
            f"/CharProcs << {procs} >> /Encoding << /Type /Encoding /Differences [{differences}] >> "
            f"/FirstChar 0 /LastChar 255 /Widths [{widths}] /Resources << >> >>")


def octal(text):
    """Text as a PDF literal string, codes below 32 written as octal escapes."""
    return "".join("\\%03o" % ord(c) if ord(c) < 32 or c in "()\\" else c for c in text)


def test_tex_codes_of_type3_fonts_decode_in_the_fonts_layout(qv):
    """T1 (ligatures at 27-31, quotes at 16-17) and OT1 (ligatures at 11-15)
    fonts: their codes below 32 give ligatures, quotes and letters, accents
    give nothing, and no code becomes a Dingbats pictograph."""
    letters = [32, 33, 44, 46] + list(range(65, 91)) + list(range(97, 123))
    pages = {
        # T1: \020 and \021 are the double quotes, \034 fi, \036 ffi, \001 an accent.
        "T1": (letters + [1, 16, 17, 28, 30],
               ["\020Workers of the World, Unite!\021", "The signi\034er will su\036ce for the caf\001e."],
               ["\u201cWorkers of the World, Unite!\u201d", "The signifier will suffice for the cafe."]),
        # OT1: \014 fi, \016 ffi, \031 sharp s, \023 an accent.
        "OT1": (letters + [12, 14, 19, 25],
                ["The signi\014er will su\016ce.", "Go down the Stra\031e to the caf\023e."],
                ["The signifier will suffice.", "Go down the Stra\u00dfe to the cafe."]),
    }
    for layout, (codes, lines, expected) in pages.items():
        content = "\n".join("BT /F1 12 Tf 72 %d Td (%s) Tj ET" % (700 - 20 * i, octal(line))
                            for i, line in enumerate(lines))
        box = stream("500 0 0 0 500 700 d1 50 0 400 700 re f")
        markdown = qv.markdown_from_bytes(one_page_pdf(content, tex_type3_font(codes), box))
        assert not PICTOGRAPHS.search(markdown), layout
        for line in expected:
            assert line in markdown, (layout, markdown)


def truetype_subset_page(program, label):
    """A page with `label` shown large in a subset TrueType font (MacRomanEncoding,
    no ToUnicode, the program embedded) above a line of Helvetica prose."""
    widths = " ".join("500" for _ in range(32, 127))
    font = ("<< /Type /Font /Subtype /TrueType /BaseFont /ABCDEF+Helvetica /Encoding /MacRomanEncoding "
            f"/FirstChar 32 /LastChar 126 /Widths [{widths}] /FontDescriptor 7 0 R >>")
    descriptor = ("<< /Type /FontDescriptor /FontName /ABCDEF+Helvetica /Flags 32 /FontBBox [0 0 1000 1000] "
                  "/ItalicAngle 0 /Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 /FontFile2 8 0 R >>")
    content = ("BT /F1 18 Tf 72 700 Td (%s) Tj ET\n"
               "BT /F2 11 Tf 72 660 Td (The chart labels above name the tables of the appendix.) Tj ET"
               % label.replace("\\", "\\\\").replace("(", "\\(").replace(")", "\\)"))
    return one_page_pdf(content, font, "<< >>", descriptor, stream(program, "/Length1 %d" % len(program)))


def test_truetype_subset_codes_read_through_the_programs_glyph_names(qv):
    """A subset TrueType font with MacRomanEncoding and no ToUnicode whose
    program has only a Macintosh Roman cmap, at codes other than the MacRoman
    ones of its glyphs: the codes read as the glyphs' post names, not as
    MacRoman characters."""
    data = truetype_subset_page((FONTS / "mac_subset.ttf").read_bytes(), "J)*.;,")
    markdown = qv.markdown_from_bytes(data)
    assert "Tables" in markdown and "J)*" not in markdown
    assert json.loads(qv.inspect_pdf_json(data))["pages_needing_ocr"] == []


def test_truetype_subset_without_glyph_names_is_left_to_ocr(qv):
    """The same subset without glyph names: its codes read through MacRoman
    as a string of signs, which is not written (never as a heading), and the
    page is listed for OCR; the prose of the page stays."""
    data = truetype_subset_page((FONTS / "mac_subset_unnamed.ttf").read_bytes(), "J)*.;,1);@3)-2.;,-))(=")
    markdown = qv.markdown_from_bytes(data)
    assert "J)*" not in markdown and "#" not in markdown.replace("## Page: 1", "")
    assert "The chart labels above name the tables of the appendix." in markdown
    assert json.loads(qv.inspect_pdf_json(data))["pages_needing_ocr"] == [1]


def test_differences_names_of_several_characters_read_whole(qv):
    """Differences naming glyphs of several characters ("uni" with several
    groups, parts joined by "_") and no ToUnicode, in a standard Type 1 font
    and in an embedded TrueType subset: each code reads as all its
    characters."""
    names = "/uni00430044 /u0043_u0044 /C_D /T_h_e /uni00410042.sc /u0041.alt"
    content = ("BT /F1 12 Tf 72 700 Td (A B C D E F) Tj ET\n"
               "BT /F2 11 Tf 72 660 Td (The line above spells its glyph names.) Tj ET")
    encoding = f"/Encoding << /Type /Encoding /BaseEncoding /WinAnsiEncoding /Differences [65 {names}] >>"
    program = (FONTS / "names_only.ttf").read_bytes()
    fonts = {
        "Type1": (f"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica {encoding} >>",),
        "TrueType": ("<< /Type /Font /Subtype /TrueType /BaseFont /ABCDEF+Arial /FirstChar 32 /LastChar 70 "
                     f"/Widths [{' '.join('500' for _ in range(32, 71))}] {encoding} /FontDescriptor 7 0 R >>",
                     "<< >>",
                     "<< /Type /FontDescriptor /FontName /ABCDEF+Arial /Flags 32 /FontBBox [0 0 1000 1000] "
                     "/ItalicAngle 0 /Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 /FontFile2 8 0 R >>",
                     stream(program, "/Length1 %d" % len(program))),
    }
    for kind, (font, *extra) in fonts.items():
        markdown = qv.markdown_from_bytes(one_page_pdf(content, font, *extra))
        assert "CD CD CD The AB A" in markdown, (kind, markdown)
