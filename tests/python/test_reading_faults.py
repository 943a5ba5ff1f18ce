"""Text that the office readers once lost or misread: run elements that stand
for characters, CDATA, parts in UTF-16, line ends, and cell values that
cannot be what their index or format says."""
import json

import pytest

from fixtures.ooxml_packages import W_NS, docx, w_p, w_story
from fixtures.xlsx_builder import one_sheet, shared_strings_part, styles_part


def body_texts(qv, data):
    document = json.loads(qv.extract_ir_json(data, format="docx"))
    (section,) = [s for s in document["sections"] if s["name"] == "body"]
    return ["".join(i.get("Text", "") for i in block["Paragraph"]["inlines"]) for block in section["blocks"]]


def utf16(text, bom, codec):
    return bom + text.encode(codec)


DECLARED_UTF16 = '<?xml version="1.0" encoding="UTF-16"?>'


@pytest.mark.parametrize(
    "document,expected",
    [
        # A non-breaking hyphen is an element of the run, between two texts.
        (w_story("document", w_p("<w:r><w:t>MHz 112</w:t><w:noBreakHyphen/><w:t>117,975</w:t></w:r>")),
         ["MHz 112-117,975"]),
        # A soft hyphen shows nothing; a symbol gives its character.
        (w_story("document", w_p('<w:r><w:t>ab</w:t><w:softHyphen/><w:t>c</w:t><w:sym w:font="Wingdings" w:char="2192"/></w:r>')),
         ["abc\u2192"]),
        # A symbol whose code is not a character is skipped.
        (w_story("document", w_p('<w:r><w:t>x</w:t><w:sym w:char="zz"/><w:sym w:char="D800"/><w:sym/></w:r>')), ["x"]),
        # CDATA inside a text element is text.
        (w_story("document", w_p("<w:r><w:t>a<![CDATA[<b> & c]]>d</w:t></w:r>")), ["a<b> & cd"]),
        # CR LF and a lone CR in text are line feeds, as in any XML processor;
        # a character reference to CR stays.
        (w_story("document", w_p("<w:r><w:t>one\r\ntwo\rthree&#13;</w:t></w:r>")), ["one\ntwo\nthree\r"]),
        # A part in UTF-16, with a byte-order mark (both orders) or a declaration only.
        (utf16(DECLARED_UTF16 + w_story("document", w_p("caf\u00e9 \U0001F600")), b"\xff\xfe", "utf-16-le"),
         ["caf\u00e9 \U0001F600"]),
        (utf16(DECLARED_UTF16 + w_story("document", w_p("caf\u00e9")), b"\xfe\xff", "utf-16-be"), ["caf\u00e9"]),
        (utf16(DECLARED_UTF16 + w_story("document", w_p("plain")), b"", "utf-16-le"), ["plain"]),
    ],
    ids=["no-break-hyphen", "soft-hyphen-and-symbol", "invalid-symbol", "cdata", "line-ends",
         "utf16-le-bom", "utf16-be-bom", "utf16-declared"],
)
def test_docx_text(qv, document, expected):
    assert body_texts(qv, docx(document=document)) == expected


def test_cdata_in_a_comment(qv):
    data = docx(w_p('x<w:r><w:commentReference w:id="1"/></w:r>'),
                comments=f'<w:comment w:id="1" w:author="A"><w:p><w:r><w:t><![CDATA[1 < 2]]></w:t></w:r></w:p></w:comment>')
    document = json.loads(qv.extract_ir_json(data, format="docx"))
    (section,) = [s for s in document["sections"] if s["name"] == "body"]
    assert [c["text"] for c in section["comments"]] == ["1 < 2"]


def test_utf16_workbook_reads_its_cells(qv):
    sheet = DECLARED_UTF16 + (
        '<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>'
        '<row r="1"><c r="A1" t="inlineStr"><is><t>\u00e9t\u00e9</t></is></c></row></sheetData></worksheet>'
    )
    from fixtures.xlsx_builder import workbook

    data = workbook([("S", utf16(sheet, b"\xff\xfe", "utf-16-le"))])
    tables = json.loads(qv.extract_tables_ir_json(data))
    assert tables["sheets"][0]["tables"][0]["rows"][0][0]["content"][0]["inlines"][0]["Text"] == "\u00e9t\u00e9"


STRINGS = shared_strings_part(["<t>zero</t>"])
STYLES = styles_part(num_fmts=[(164, "0.00%")], xf_ids=[164, 14])


def first_cell(qv, cell_xml, style_aware=True):
    data = one_sheet(f'<row r="1">{cell_xml}<c r="B1"><v>1</v></c></row>', shared_strings=STRINGS, styles=STYLES)
    tables = json.loads(qv.extract_tables_ir_json(data, style_aware_values=style_aware))
    return tables["sheets"][0]["tables"][0]["rows"][0][0]["content"][0]["inlines"][0]["Text"]


@pytest.mark.parametrize(
    "cell_xml,text",
    [
        # A shared-string index past the table names no string.
        ('<c r="A1" t="s"><v>7</v></c>', ""),
        ('<c r="A1" t="s"><v>0</v></c>', "zero"),
        # A style index that is not a number takes no style (style 0 is a percentage).
        ('<c r="A1" s="-1"><v>3</v></c>', "3"),
        ('<c r="A1"><v>3</v></c>', "300.00%"),
        # A value that cannot be a date keeps its stored text.
        ('<c r="A1" s="1"><v>NaN</v></c>', "NaN"),
        ('<c r="A1" s="1"><v>1e308</v></c>', "1e308"),
        ('<c r="A1" s="1"><v>2958466</v></c>', "2958466"),
        ('<c r="A1" s="1"><v>2958465</v></c>', "9999-12-31"),
    ],
)
def test_cell_values(qv, cell_xml, text):
    assert first_cell(qv, cell_xml) == text


def test_far_apart_cells_are_captioned_with_their_true_range(qv):
    far = ('<row r="1"><c r="A1"><v>1</v></c></row>'
           '<row r="1048576"><c r="XFD1048576"><v>2</v></c></row>')
    data = one_sheet(far)
    [table] = json.loads(qv.extract_tables_ir_json(data))["sheets"][0]["tables"]
    assert table["caption"] == "Table 1 (rows 1\u20131048576, cols A\u2013XFD)"
    assert len(table["rows"]) == 2
    assert "### Table 1 (rows 1\u20131048576, cols A\u2013XFD)" in qv.markdown_from_bytes(data, format="xlsx")
