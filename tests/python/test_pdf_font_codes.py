"""Fonts whose codes say nothing by themselves: TeX text fonts drawn as Type 3
fonts that name their glyphs by code, and TrueType subsets whose codes pick
glyphs through the program's own cmap. Generated pages, read to Markdown."""
import json
import pathlib
import re
import unicodedata

import pytest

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


def subset_code_text(text, codes):
    """`text` as a hex string of the codes `codes` gives its characters,
    new characters taking the next code from 33 on, as subset fonts number
    them."""
    for character in text:
        codes.setdefault(character, 33 + len(codes))
    return "<" + "".join("%02X" % codes[c] for c in text) + ">"


def tounicode_cmap(codes):
    entries = "\n".join("<%02X> <%04X>" % (code, ord(c)) for c, code in codes.items())
    return ("/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
            "1 begincodespacerange <00> <FF> endcodespacerange\n"
            f"{len(codes)} beginbfchar\n{entries}\nendbfchar\nendcmap CMapName currentdict /CMap defineresource pop end end")


def embedded_helvetica(descriptor, first, last, extra, flags, program_number):
    """A TrueType font dictionary named Helvetica at object `descriptor` - 1's
    place, with its descriptor embedding the program at `program_number`."""
    widths = " ".join("556" for _ in range(first, last + 1))
    font = (f"<< /Type /Font /Subtype /TrueType /BaseFont /Helvetica /FirstChar {first} /LastChar {last} "
            f"/Widths [{widths}] /FontDescriptor {descriptor} 0 R {extra} >>")
    described = (f"<< /Type /FontDescriptor /FontName /Helvetica /Flags {flags} /FontBBox [-166 -225 1000 931] "
                 f"/ItalicAngle 0 /Ascent 718 /Descent -207 /CapHeight 718 /StemV 88 /FontFile2 {program_number} 0 R >>")
    return font, described


def test_chart_form_fonts_read_through_their_tounicode_maps(qv):
    """Charts drawn as forms whose Resources are held by reference: page 2's
    chart shows its labels and axis values in two symbolic TrueType subsets
    both named Helvetica (no Encoding, a ToUnicode map, codes from 33 picked
    through a format 6 Macintosh Roman cmap, no post table); page 1's chart
    uses a third Helvetica subset with MacRomanEncoding and no ToUnicode.
    Every label reads as its words, none as a string of signs."""
    labels, values = {}, {}
    title, axis, legend, source = ("stock market participation in %", "financial wealth decile",
                                   "95% confidence interval", "Source: survey of household finances")
    chart = [f"BT /F1 12 Tf 100 300 Td {subset_code_text(title, labels)} Tj ET",
             f"BT /F1 9 Tf 160 20 Td {subset_code_text(axis, labels)} Tj ET",
             f"BT /F1 8 Tf 300 270 Td {subset_code_text(legend, labels)} Tj ET",
             f"BT /F1 7 Tf 10 2 Td {subset_code_text(source, labels)} Tj ET",
             "0.5 w 40 60 m 400 60 l S 40 60 m 40 280 l S"]
    chart += [f"BT /F2 8 Tf 20 {60 + 50 * i} Td {subset_code_text(str(20 * i), values)} Tj ET" for i in range(5)]
    chart += [f"BT /F2 8 Tf {60 + 35 * i} 45 Td {subset_code_text(str(i + 1), values)} Tj ET" for i in range(10)]
    first_chart = "\n".join(["BT /F1 12 Tf 120 300 Td (Households holding stocks) Tj ET",
                             "BT /F1 9 Tf 150 40 Td (share of households) Tj ET"])
    prose = "BT /F9 11 Tf 72 360 Td (Figure %d shows how many households hold stocks by wealth.) Tj ET"
    page = ("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents %d 0 R "
            "/Resources << /Font << /F9 7 0 R >> /XObject << /Fm %d 0 R >> >> >>")
    form = "/Type /XObject /Subtype /Form /BBox [0 0 450 330] /Resources %d 0 R"
    programs = [(FONTS / name).read_bytes() for name in ("mac_roman_no_post.ttf", "subset_from_33.ttf",
                                                          "subset_from_33_small.ttf")]
    mac_font, mac_descriptor = embedded_helvetica(14, 32, 126, "/Encoding /MacRomanEncoding", 32, 17)
    label_font, label_descriptor = embedded_helvetica(15, 33, 74, "/ToUnicode 20 0 R", 4, 18)
    value_font, value_descriptor = embedded_helvetica(16, 33, 46, "/ToUnicode 21 0 R", 4, 19)
    objects = ["<< /Type /Catalog /Pages 2 0 R >>",
               "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
               page % (5, 8), page % (6, 9),
               stream("q 1 0 0 1 80 400 cm /Fm Do Q\n" + prose % 1),
               stream("q 1 0 0 1 80 400 cm /Fm Do Q\n" + prose % 2),
               "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
               stream(first_chart, form % 10), stream("\n".join(chart), form % 12),
               "<< /Font << /F1 11 0 R >> >>", mac_font,                                    # 10, 11
               "<< /Font << /F1 13 0 R /F2 22 0 R >> >>", label_font,                       # 12, 13
               mac_descriptor, label_descriptor, value_descriptor,                          # 14-16
               *(stream(program, "/Length1 %d" % len(program)) for program in programs),   # 17-19
               stream(tounicode_cmap(labels)), stream(tounicode_cmap(values)), value_font]  # 20-22
    markdown = qv.markdown_from_bytes(build_pdf(objects))
    for text in ("Households holding stocks", title, axis, legend, source, "80 60 40 20 0"):
        assert text in markdown, (text, markdown)
    assert "!\"#" not in markdown and "#$%" not in markdown


def test_a_line_of_signs_is_no_heading(qv):
    """A large line that reads as signs (codes read through the wrong map)
    stays plain text; a large line of words above it is still a heading."""
    lines = [(24, 720, "Participation in Markets"), (18, 680, "J)*.;,1);@3)-2.;,-))(=,):,()*+"),
             (11, 640, "The chart above shows how many households hold stocks, by wealth.")]
    content = "\n".join("BT /F2 %d Tf 72 %d Td (%s) Tj ET" % (size, y, octal(text)) for size, y, text in lines)
    markdown = qv.markdown_from_bytes(one_page_pdf(content, "<< >>"))
    assert "# Participation in Markets" in markdown
    assert "J)*.;,1);@3)-2.;,-))(=,):,()*+" in markdown and "# J)" not in markdown, markdown


def pdfium_text(data):
    import pypdfium2

    document = pypdfium2.PdfDocument(data)
    try:
        return "\n".join(document[i].get_textpage().get_text_range() for i in range(len(document)))
    finally:
        document.close()


ITALIAN_LINES = ["DAC \xe8 un impresa che cresce ogni anno", "La societ\xe0 pu\xf2 fare di pi\xf9 per tutti",
                 "Cos\xec il perch\xe9 della scelta \xe8 chiaro a chi legge"]


def test_type3_glyphs_named_by_their_codes_read_as_those_codes(qv):
    """A Type 3 font without ToUnicode whose Differences name its accented
    glyphs by their decimal codes (/224 /232 ...), as reporting tools write
    them, its letters left to the standard encoding: each such code reads as
    its own Latin-1 character, as the peers read it, not as the standard
    encoding's (0xE8 is no "Ł"), and no page is left to OCR. Helvetica with
    only /WinAnsiEncoding, as Type 1 and as TrueType, reads as before."""
    accents = [0xE0, 0xE8, 0xE9, 0xEC, 0xF2, 0xF9]
    differences = " ".join("%d /%d" % (code, code) for code in accents)
    procs = " ".join("/%d 6 0 R" % code for code in accents)
    widths = " ".join("500" for _ in range(256))
    font = ("<< /Type /Font /Subtype /Type3 /FontBBox [0 0 500 700] /FontMatrix [0.001 0 0 0.001 0 0] "
            f"/CharProcs << {procs} >> /Encoding << /Type /Encoding /Differences [{differences}] >> "
            f"/FirstChar 0 /LastChar 255 /Widths [{widths}] /Resources << >> >>")
    content = "\n".join("BT /F1 12 Tf 72 %d Td (%s) Tj ET" % (700 - 20 * i, line)
                         for i, line in enumerate(ITALIAN_LINES))
    helvetica_lines = ["Un perch\xe9 in Helvetica Type 1 e ancora pi\xf9", "Un perch\xe9 in Helvetica TrueType e pi\xf9"]
    content += "\nBT /F2 11 Tf 72 600 Td (%s) Tj ET\nBT /F3 11 Tf 72 580 Td (%s) Tj ET" % tuple(helvetica_lines)
    truetype = "<< /Type /Font /Subtype /TrueType /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"
    box = stream("500 0 0 0 500 700 d1 50 0 400 700 re f")
    data = one_page_pdf(content, font, box, truetype).replace(
        b"/F2 7 0 R >>", b"/F2 8 0 R /F3 7 0 R >>")
    expected = ITALIAN_LINES + helvetica_lines
    peer = pdfium_text(data)
    markdown = qv.markdown_from_bytes(data)
    for line in expected:
        assert line in peer, peer
        assert line in markdown, markdown
    assert "\u0141" not in markdown and "\xf8" not in markdown
    assert json.loads(qv.inspect_pdf_json(data))["pages_needing_ocr"] == []


CENTRAL_EUROPEAN_LINES = ["Faktura z \u0141\u00f3dzi: Ilo\u015b\u0107 towaru 12", "Psan\u00e9 \u010de\u0161tinou "
                          "\u2013 \u011b\u0161\u010d\u0159\u017e\u00fd\u00e1\u00ed\u00e9 a \u017elu\u0165ou\u010dk\u00fd k\u016f\u0148",
                          "Plain Latin letters stay as they are"]


def test_identity_truetype_without_tounicode_reads_through_its_cmap_and_cid_to_gid_map(qv):
    """A whole embedded TrueType program used as an Identity-H CIDFontType2
    without ToUnicode, its CIDs the characters' code points and a
    CIDToGIDMap stream naming each CID's glyph: the letters outside Latin-1
    read through the program's Unicode cmap as the peers read them."""
    from fontTools.ttLib import TTFont

    path = FONTS / "central_european.ttf"
    program = path.read_bytes()
    font_file = TTFont(path)
    glyph_ids = {code: font_file.getGlyphID(name) for code, name in font_file.getBestCmap().items()}
    cid_to_gid = bytearray(2 * 0x2100)
    lines = []
    for i, line in enumerate(CENTRAL_EUROPEAN_LINES):
        for character in line:
            cid_to_gid[2 * ord(character):2 * ord(character) + 2] = glyph_ids[ord(character)].to_bytes(2, "big")
        codes = "".join("%04X" % ord(character) for character in line)
        lines.append("BT /F1 12 Tf 72 %d Td <%s> Tj ET" % (700 - 20 * i, codes))
    font = "<< /Type /Font /Subtype /Type0 /BaseFont /Fixture /Encoding /Identity-H /DescendantFonts [6 0 R] >>"
    descendant = ("<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Fixture /CIDSystemInfo << /Registry (Adobe) "
                  "/Ordering (Identity) /Supplement 0 >> /FontDescriptor 7 0 R /DW 500 /CIDToGIDMap 8 0 R >>")
    descriptor = ("<< /Type /FontDescriptor /FontName /Fixture /Flags 32 /FontBBox [0 -200 1000 800] /ItalicAngle 0 "
                  "/Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 /FontFile2 9 0 R >>")
    data = one_page_pdf("\n".join(lines), font, descendant, descriptor, stream(bytes(cid_to_gid)),
                        stream(program, "/Length1 %d" % len(program)))
    peer = pdfium_text(data)
    markdown = qv.markdown_from_bytes(data)
    for line in CENTRAL_EUROPEAN_LINES:
        assert line in peer, peer
        assert line in markdown, markdown


def pdftotext_text(data, tmp_path):
    """pdftotext's reading of a file; none when it is not installed."""
    import shutil
    import subprocess

    if shutil.which("pdftotext") is None:
        return None
    path = tmp_path / "page.pdf"
    path.write_bytes(data)
    return subprocess.run(["pdftotext", str(path), "-"], capture_output=True, check=True).stdout.decode()


ACCENT_CODES = [0xE0, 0xE8, 0xE9, 0xEC, 0xF2, 0xF9]


def assert_read_as_the_peers_read(qv, tmp_path, kind, lines, font, *extra_objects):
    """A page showing each shown text of `lines` (pairs of the string shown
    in font F1 and the text it reads as) on a line of its own: both peers
    and we read every text. Returns the file."""
    content = "\n".join("BT /F1 12 Tf 72 %d Td (%s) Tj ET" % (700 - 20 * i, shown)
                         for i, (shown, _) in enumerate(lines))
    data = one_page_pdf(content, font, *extra_objects)
    peers = [pdfium_text(data), pdftotext_text(data, tmp_path)]
    markdown = qv.markdown_from_bytes(data)
    for _, expected in lines:
        for peer in peers:
            assert peer is None or expected in peer, (kind, peer)
        assert unicodedata.normalize("NFKC", expected) in markdown, (kind, markdown)  # text is NFKC: µ is μ
    return data


def test_simple_font_glyphs_named_by_nothing_known_read_as_their_codes(qv, tmp_path):
    """Type 1 and TrueType fonts without ToUnicode whose Differences name
    their accented glyphs by names no glyph-name rule resolves ("/232",
    "/g232", "/c232"), over the standard, WinAnsi or MacRoman encoding,
    standard or with an embedded CFF program: each such code reads as its
    own Latin-1 character, as both peers read it, not as the base
    encoding's (0xE8 is no "Ł" nor "Ë"). The font's other codes keep their
    base encoding in the same string (WinAnsi's curly quotes)."""
    quoted = ("\x93Perch\xe9?\x94 chiede chi legge", "\u201cPerch\u00e9?\u201d chiede chi legge")
    program = (FONTS / "custom_encoding.cff").read_bytes()
    cff_descriptor = ("<< /Type /FontDescriptor /FontName /ABCDEF+Fixture /Flags 32 /FontBBox [0 0 1000 1000] "
                      "/ItalicAngle 0 /Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 /FontFile3 7 0 R >>")
    widths = "/FirstChar 32 /LastChar 255 /Widths [%s]" % " ".join("500" for _ in range(32, 256))
    fonts = {
        "Type1 standard": ("Type1 /BaseFont /Helvetica", "", "%d", ()),
        "Type1 WinAnsi": ("Type1 /BaseFont /Helvetica", "/BaseEncoding /WinAnsiEncoding", "g%d", (quoted,)),
        "Type1 MacRoman": ("Type1 /BaseFont /Times-Roman", "/BaseEncoding /MacRomanEncoding", "c%d", ()),
        "TrueType standard": ("TrueType /BaseFont /Arial", "", "%d", ()),
        "TrueType WinAnsi": ("TrueType /BaseFont /Arial", "/BaseEncoding /WinAnsiEncoding", "%d", (quoted,)),
        "Type1 embedded": (f"Type1 /BaseFont /ABCDEF+Fixture {widths} /FontDescriptor 6 0 R",
                           "/BaseEncoding /MacRomanEncoding", "%d",
                           (), cff_descriptor, stream(program, "/Subtype /Type1C")),
    }
    for kind, (subtype, base, naming, more_lines, *extra) in fonts.items():
        differences = " ".join("%d /%s" % (code, naming % code) for code in ACCENT_CODES)
        font = (f"<< /Type /Font /Subtype /{subtype} "
                f"/Encoding << /Type /Encoding {base} /Differences [{differences}] >> >>")
        lines = [(line, line) for line in ITALIAN_LINES] + list(more_lines)
        data = assert_read_as_the_peers_read(qv, tmp_path, kind, lines, font, *extra)
        assert json.loads(qv.inspect_pdf_json(data))["pages_needing_ocr"] == [], kind


def test_fonts_sharing_a_program_through_different_cid_to_gid_maps_read_their_own_letters(qv):
    """Two Identity-H fonts on one page without ToUnicode share one embedded
    TrueType program, each reaching its glyphs through a CIDToGIDMap stream
    of its own: the first numbers its CIDs by code point, the second from 1
    in order of first use, as subset writers do. Each line reads as its own
    letters, not through the other font's map (the peer reads the first
    line alike; codes numbered from 1 it reads as control characters)."""
    from fontTools.ttLib import TTFont

    path = FONTS / "central_european.ttf"
    program = path.read_bytes()
    font_file = TTFont(path)
    glyph_ids = {code: font_file.getGlyphID(name) for code, name in font_file.getBestCmap().items()}

    def cid_to_gid(cids):
        table = bytearray(2 * (max(cids.values()) + 1))
        for character, cid in cids.items():
            table[2 * cid:2 * cid + 2] = glyph_ids[ord(character)].to_bytes(2, "big")
        return bytes(table)

    by_code_point = {c: ord(c) for line in CENTRAL_EUROPEAN_LINES for c in line}
    in_order = {}
    for character in CENTRAL_EUROPEAN_LINES[1] + CENTRAL_EUROPEAN_LINES[0]:
        in_order.setdefault(character, len(in_order) + 1)
    fonts = [(by_code_point, CENTRAL_EUROPEAN_LINES[0]), (in_order, CENTRAL_EUROPEAN_LINES[1])]
    shown = ["".join("%04X" % cids[c] for c in line) for cids, line in fonts]
    content = "\n".join("BT /F%d 12 Tf 72 %d Td <%s> Tj ET" % (i + 1, 700 - 20 * i, codes)
                        for i, codes in enumerate(shown))
    descriptor = ("<< /Type /FontDescriptor /FontName /Fixture /Flags 32 /FontBBox [0 -200 1000 800] /ItalicAngle 0 "
                  "/Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 /FontFile2 12 0 R >>")
    objects = ["<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
               "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
               "/Resources << /Font << /F1 5 0 R /F2 6 0 R >> >> >>",
               stream(content)]
    objects += ["<< /Type /Font /Subtype /Type0 /BaseFont /Fixture /Encoding /Identity-H /DescendantFonts [%d 0 R] >>"
                % number for number in (7, 8)]
    objects += ["<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Fixture /CIDSystemInfo << /Registry (Adobe) "
                "/Ordering (Identity) /Supplement 0 >> /FontDescriptor 9 0 R /DW 500 /CIDToGIDMap %d 0 R >>"
                % number for number in (10, 11)]
    objects += [descriptor, stream(cid_to_gid(by_code_point)), stream(cid_to_gid(in_order)),
                stream(program, "/Length1 %d" % len(program))]
    data = build_pdf(objects)
    assert CENTRAL_EUROPEAN_LINES[0] in pdfium_text(data)
    markdown = qv.markdown_from_bytes(data)
    for _, line in fonts:
        assert line in markdown, markdown


def test_half_width_digits_of_a_predefined_cjk_font_keep_their_cells_apart(qv):
    """A table set in STSong-Light (not embedded, UniGB-UCS2-H, W by CID):
    figures set flush right 10 pt before the next cell keep that gap, as
    the peer reads them: a digit's width is its CID's (half an em), not
    that of the CID equal to its Unicode value."""
    from fixtures.pdf_predefined_cjk import TABLE, table_page

    data = table_page()
    markdown = qv.markdown_from_bytes(data)
    rows = [line.split() for line in pdfium_text(data).splitlines()]
    assert rows == [list(row) for row in TABLE]
    for row in rows:
        for left, right in zip(row, row[1:]):
            assert left in markdown and right in markdown and left + right not in markdown, markdown


@pytest.mark.parametrize("cmap", ["GBK-EUC-H", "90ms-RKSJ-H"])
def test_one_byte_codes_of_a_mixed_cjk_cmap_keep_their_words_whole(qv, cmap):
    """A report's text layer on a CMap whose ASCII bytes (and half-width
    kana) are one-byte codes among two-byte ideographs, set in chunks each
    placed where the one before ends ("(2" "016)"): a chunk is as wide as
    its codes split by the CMap's codespace and measured by their CIDs, so
    it meets the next and every line reads as the peer reads it."""
    from fixtures.pdf_predefined_cjk import mixed_cmap_page

    data = mixed_cmap_page(cmap)
    markdown = qv.markdown_from_bytes(data)
    for line in pdfium_text(data).splitlines():
        assert unicodedata.normalize("NFKC", line.strip()) in markdown, markdown


def test_justified_kana_of_an_adobe_japan1_font_stay_one_word(qv):
    """Kana of a proportional Adobe-Japan1 font (Identity-H, its space glyph
    CID 1 a third of an em, no CID 32 or 3 in W) spread by TJ gaps of 0.12
    em: the gaps are measured against the collection's own space, so each
    line stays one word as the peers read it, and Latin words set apart by
    that space keep their spaces."""
    from fixtures.pdf_predefined_cjk import JAPAN1_LINES, japan1_page

    data = japan1_page()
    assert pdfium_text(data).splitlines() == JAPAN1_LINES
    markdown = qv.markdown_from_bytes(data)
    for line in JAPAN1_LINES:
        assert line in markdown, markdown


def test_codes_the_base_encoding_leaves_undefined_read_as_the_peers_read_them(qv, tmp_path):
    """Fonts without ToUnicode whose text shows codes the base encoding
    leaves undefined (StandardEncoding has no glyph at 0xE0, 0xF6 or 0xDF,
    the PDF's MacRomanEncoding none at 0xAD or 0xB2): in embedded TrueType
    programs not flagged symbolic, over StandardEncoding (named, left to the
    default, or under Differences) or MacRomanEncoding, and in a symbolic
    Type 1 font whose Differences name a glyph by its code ("/232"), each
    such code reads as both peers read it, its Latin-1 character or its Mac
    OS Roman sign, not as nothing."""
    german = ["Die Gr\xf6\xdfe der B\xfccher in Z\xfcrich ist sch\xf6n", "Temperatur 25 \xb0C, L\xe4nge 3 \xb5m, Ma\xdf \xf7 2",
              "Citt\xe0 e Forl\xec, \xe7a va"]
    signs = [("Wenn x \xad y und a \xb2 b, gilt \xb7 \xb3 \xb9 und \xc3" "2 \xc5 1,41",
              "Wenn x \u2260 y und a \u2264 b, gilt \u2211 \u2265 \u03c0 und \u221a2 \u2248 1,41")]
    truetype = "/Subtype /TrueType /BaseFont /ABCDEF+Fixture"
    cases = {
        "StandardEncoding, Unicode cmap": (truetype, "central_european.ttf", "/Encoding /StandardEncoding", german),
        "default encoding, Macintosh cmap": (truetype, "mac_roman_no_post.ttf", "", german),
        "Differences over no base": (truetype, "mac_roman_no_post.ttf", "/Encoding << /Differences [39 /quotesingle] >>",
                                     german),
        "MacRomanEncoding": (truetype, "central_european.ttf", "/Encoding /MacRomanEncoding", signs),
        "symbolic Type 1, glyphs named by code": ("/Subtype /Type1 /BaseFont /Fixture", None,
                                                  "/Encoding << /Differences [232 /232] >>",
                                                  german + ["Perch\xe8 la citt\xe0 \xe8 bella"]),
    }
    for kind, (subtype, program_name, encoding, lines) in cases.items():
        lines = [line if isinstance(line, tuple) else (line, line) for line in lines]
        font = (f"<< /Type /Font {subtype} /FirstChar 32 /LastChar 255 "
                f"/Widths [{' '.join('500' for _ in range(32, 256))}] {encoding} /FontDescriptor 6 0 R >>")
        descriptor = ("<< /Type /FontDescriptor /FontName /ABCDEF+Fixture /Flags %d /FontBBox [0 -200 1000 800] "
                      "/ItalicAngle 0 /Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 %s >>")
        extra = [descriptor % (4, "")]
        if program_name:
            program = (FONTS / program_name).read_bytes()
            extra = [descriptor % (32, "/FontFile2 7 0 R"), stream(program, "/Length1 %d" % len(program))]
        assert_read_as_the_peers_read(qv, tmp_path, kind, lines, font, *extra)
