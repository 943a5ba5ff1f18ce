"""The DOCX reader as seen through extract_ir_json: sections, inlines, tables,
hyperlinks, fields, comments, properties and errors."""
import json

import docx as python_docx
import pytest

from fixtures.ooxml_packages import (
    HYPERLINK,
    core_properties,
    custom_properties,
    docx,
    rels,
    w_p,
    w_r,
    w_story,
    w_table,
)


def read(qv, data):
    return json.loads(qv.extract_ir_json(data, format="docx"))


def body(qv, data):
    (section,) = [s for s in read(qv, data)["sections"] if s["name"] == "body"]
    return section


def T(text):
    return {"Text": text}


def L(display, target, rel_id=None):
    return {"Link": {"display": display, "target": target, "rel_id": rel_id}}


def para(*inlines):
    return {"Paragraph": {"inlines": list(inlines)}}


EMPTY_CELL = {"content": [{"inlines": [T("")]}]}


def test_minimal_document_json_is_exact(qv):
    data = docx(w_p("Hi"))
    assert qv.extract_ir_json(data, format="docx") == (
        '{"kind":"Docx","properties":null,"sheets":[],"slides":[],"sections":'
        '[{"name":"body","blocks":[{"Paragraph":{"inlines":[{"Text":"Hi"}]}}],"comments":[]}]}'
    )


def test_story_parts_become_sections_in_order(qv):
    parts = {
        f"word/{name}.xml": w_story(root, w_p(name))
        for name, root in [
            ("footer1", "ftr"),
            ("header2", "hdr"),
            ("header10", "hdr"),
            ("header1", "hdr"),
            ("footnotes", "footnotes"),
            ("endnotes", "endnotes"),
        ]
    }
    parts["word/header3.XML"] = w_story("hdr", w_p("not a header part"))
    ir = read(qv, docx(parts=parts))
    names = [s["name"] for s in ir["sections"]]
    assert names == ["header1", "header10", "header2", "footer1", "footnotes", "endnotes"]
    assert ir["sections"][1]["blocks"] == [para(T("header10"))]
    # A story part without blocks is still a section.
    ir = read(qv, docx(w_p(), parts={"word/footnotes.xml": w_story("footnotes", "")}))
    assert [(s["name"], s["blocks"]) for s in ir["sections"]] == [("body", []), ("footnotes", [])]


LINKS = rels(
    ("rId5", HYPERLINK, "http://e.com/a?b=1&amp;c=2", "External"),
    ("rId6", HYPERLINK, "#internal"),
    ("rId7", HYPERLINK, "https://upper.example/", "EXTERNAL"),
)

INLINE_CASES = [
    ("tab_and_break_join_one_text",
     "<w:p><w:r><w:t>a</w:t></w:r><w:r><w:tab/></w:r><w:r><w:t>b</w:t><w:br/><w:t>c</w:t><w:cr/></w:r></w:p>",
     [T("a\tb\nc\n")]),
    ("deleted_text_and_instructions_are_left_out",
     "<w:p><w:del><w:r><w:delText>gone</w:delText></w:r></w:del>"
     "<w:r><w:instrText> PAGE </w:instrText></w:r><w:ins><w:r><w:t>kept</w:t></w:r></w:ins></w:p>",
     [T("kept")]),
    ("tab_stops_add_a_leading_tab",
     '<w:p><w:pPr><w:tabs><w:tab w:val="left" w:pos="720"/></w:tabs></w:pPr>' + w_r("x") + "</w:p>",
     [T("\tx")]),
    ("entities_resolved_and_spaces_kept",
     "<w:p><w:r><w:t xml:space='preserve'> a &amp; b &#x263A; </w:t></w:r></w:p>",
     [T(" a & b \u263a ")]),
    ("containers_are_read_where_they_stand",
     "<w:p><w:sdt><w:sdtContent><w:r><w:t>in sdt</w:t></w:r></w:sdtContent></w:sdt>"
     "<w:smartTag><w:r><w:t>, tag</w:t></w:r></w:smartTag>"
     "<m:oMath xmlns:m='http://schemas.openxmlformats.org/officeDocument/2006/math'>"
     "<m:r><m:t>, x=1</m:t></m:r></m:oMath></w:p>",
     [T("in sdt, tag, x=1")]),
    ("external_relationship_link",
     '<w:p><w:r><w:t xml:space="preserve">See </w:t></w:r><w:hyperlink r:id="rId5">'
     + w_r("site") + w_r("!") + "</w:hyperlink>" + w_r(" now") + "</w:p>",
     [T("See "), L("site!", "http://e.com/a?b=1&c=2", "rId5"), T(" now")]),
    ("target_mode_compared_without_case",
     '<w:p><w:hyperlink r:id="rId7">' + w_r("up") + "</w:hyperlink></w:p>",
     [L("up", "https://upper.example/", "rId7")]),
    ("internal_relationship_and_anchor_links_are_separate_text",
     "<w:p>" + w_r("a") + '<w:hyperlink r:id="rId6">' + w_r("b") + "</w:hyperlink>"
     '<w:hyperlink w:anchor="bm">' + w_r("c") + "</w:hyperlink>" + w_r("d") + "</w:p>",
     [T("a"), T("b"), T("cd")]),
    ("unknown_relationship_id_is_text",
     '<w:p><w:hyperlink r:id="rId99">' + w_r("x") + "</w:hyperlink></w:p>",
     [T("x")]),
    ("empty_hyperlink_element_gives_empty_display",
     '<w:p>' + w_r("a") + '<w:hyperlink r:id="rId5"/></w:p>',
     [T("a"), L("", "http://e.com/a?b=1&c=2", "rId5")]),
    ("complex_field_with_quoted_target",
     "<w:p><w:r><w:fldChar w:fldCharType='begin'/></w:r>"
     "<w:r><w:instrText xml:space='preserve'> HYPERLINK \"http://f.org/x\" \\o tip</w:instrText></w:r>"
     "<w:r><w:fldChar w:fldCharType='separate'/></w:r>" + w_r("shown") + w_r(" text")
     + "<w:r><w:fldChar w:fldCharType='end'/></w:r>" + w_r(" after") + "</w:p>",
     [L("shown text", "http://f.org/x"), T(" after")]),
    ("instruction_is_read_per_instr_text_element",
     "<w:p><w:r><w:fldChar w:fldCharType='begin'/><w:instrText>hyper</w:instrText></w:r></w:p>"
     "<w:p><w:r><w:instrText>link http://a/</w:instrText><w:fldChar w:fldCharType='separate'/>"
     "<w:t>no link</w:t><w:fldChar w:fldCharType='end'/></w:r></w:p>",
     [T("no link")]),
    ("lower_case_instruction_with_mail_target",
     "<w:p><w:r><w:instrText>hyperlink  mailto:a@b.c \\t x</w:instrText><w:fldChar w:fldCharType='separate'/>"
     "<w:t>mail</w:t><w:fldChar w:fldCharType='end'/></w:r></w:p>",
     [L("mail", "mailto:a@b.c")]),
    ("unquoted_word_must_be_web_or_mail",
     "<w:p><w:r><w:instrText>HYPERLINK www.x.org</w:instrText><w:fldChar w:fldCharType='separate'/>"
     "<w:t>plain</w:t><w:fldChar w:fldCharType='end'/></w:r></w:p>",
     [T("plain")]),
    ("switches_are_not_interpreted",
     "<w:p><w:r><w:instrText>HYPERLINK \\l \"bookmark\"</w:instrText><w:fldChar w:fldCharType='separate'/>"
     "<w:t>to bookmark</w:t><w:fldChar w:fldCharType='end'/></w:r></w:p>",
     [L("to bookmark", "bookmark")]),
    ("empty_quoted_target_gives_text",
     "<w:p>" + w_r("a") + "<w:r><w:instrText>HYPERLINK \"\" http://ignored/</w:instrText>"
     "<w:fldChar w:fldCharType='separate'/><w:t>b</w:t><w:fldChar w:fldCharType='end'/></w:r></w:p>",
     [T("a"), T("b")]),
    ("simple_field_hyperlink",
     '<w:p><w:fldSimple w:instr=" HYPERLINK &quot;http://s.net/&quot; ">' + w_r("simple")
     + "</w:fldSimple>" + '<w:fldSimple w:instr="PAGE">' + w_r("3") + "</w:fldSimple></w:p>",
     [L("simple", "http://s.net/"), T("3")]),
    ("text_outside_any_paragraph_is_dropped",
     "<w:r><w:t>loose</w:t></w:r>" + w_p("in"),
     [T("in")]),
]


@pytest.mark.parametrize("markup,expected", [c[1:] for c in INLINE_CASES], ids=[c[0] for c in INLINE_CASES])
def test_paragraph_inlines(qv, markup, expected):
    blocks = body(qv, docx(markup, document_rels=LINKS))["blocks"]
    assert blocks == [para(*expected)]


def test_paragraphs_and_pending_field_targets(qv):
    markup = (
        w_p()  # empty paragraph outside a table: no block
        + "<w:p/>"
        # A target read from an instruction waits for the next separating field character.
        + "<w:p><w:r><w:instrText>HYPERLINK \"http://late/\"</w:instrText></w:r>" + w_r("x") + "</w:p>"
        + "<w:p><w:r><w:instrText>PAGE</w:instrText><w:fldChar w:fldCharType='separate'/>"
        + "<w:t>y</w:t><w:fldChar w:fldCharType='end'/></w:r></w:p>"
    )
    assert body(qv, docx(markup))["blocks"] == [para(T("x")), para(L("y", "http://late/"))]


TABLE_CASES = [
    ("ragged_rows_are_padded",
     w_table(["a"], ["b", "c", "d"]),
     ["Col1", "Col2", "Col3"],
     [[["a"], [""], [""]], [["b"], ["c"], ["d"]]]),
    ("empty_table_element", "<w:tbl/>", ["Col1"], [[[""]]]),
    ("table_without_rows", "<w:tbl><w:tblPr/></w:tbl>", ["Col1"], [[[""]]]),
    ("rows_without_cells", "<w:tbl><w:tr/><w:tr></w:tr></w:tbl>", ["Col1"], [[[""]], [[""]], [[""]]]),
    ("cells_without_paragraphs", "<w:tbl><w:tr><w:tc/><w:tc><w:tcPr/></w:tc></w:tr></w:tbl>",
     ["Col1", "Col2"], [[[""], [""]]]),
    ("empty_paragraph_in_cell_stays",
     "<w:tbl><w:tr><w:tc><w:p/>" + w_p("x") + "</w:tc></w:tr></w:tbl>",
     ["Col1"], [[[None, "x"]]]),
    # A cell keeps the grid columns it spans: the cells after it stay under
    # their columns. A row's leading and trailing grid columns are empty cells.
    ("spanning_cell_keeps_its_columns",
     "<w:tbl><w:tr><w:tc><w:tcPr><w:gridSpan w:val='2'/></w:tcPr>" + w_p("wide") + "</w:tc>"
     "<w:tc>" + w_p("x") + "</w:tc></w:tr>"
     "<w:tr><w:tc>" + w_p("l") + "</w:tc><w:tc>" + w_p("m") + "</w:tc><w:tc>" + w_p("r") + "</w:tc></w:tr></w:tbl>",
     ["Col1", "Col2", "Col3"], [[["wide"], [""], ["x"]], [["l"], ["m"], ["r"]]]),
    ("grid_before_and_after",
     "<w:tbl><w:tr><w:trPr><w:gridBefore w:val='1'/><w:gridAfter w:val='1'/></w:trPr>"
     "<w:tc>" + w_p("b") + "</w:tc></w:tr>"
     "<w:tr><w:trPr><w:gridBefore w:val='2'/></w:trPr><w:tc>" + w_p("c") + "</w:tc></w:tr>"
     "<w:tr><w:tc>" + w_p("1") + "</w:tc><w:tc>" + w_p("2") + "</w:tc><w:tc>" + w_p("3") + "</w:tc></w:tr></w:tbl>",
     ["Col1", "Col2", "Col3"], [[[""], ["b"], [""]], [[""], [""], ["c"]], [["1"], ["2"], ["3"]]]),
    # The first span given counts: a tracked change holds the old value after it.
    ("tracked_property_change_keeps_the_current_span",
     "<w:tbl><w:tr><w:tc><w:tcPr><w:gridSpan w:val='2'/><w:tcPrChange w:id='1'><w:tcPr>"
     "<w:gridSpan w:val='3'/></w:tcPr></w:tcPrChange></w:tcPr>" + w_p("a") + "</w:tc>"
     "<w:tc>" + w_p("b") + "</w:tc></w:tr></w:tbl>",
     ["Col1", "Col2", "Col3"], [[["a"], [""], ["b"]]]),
    ("unusable_span_values_span_one_column",
     "<w:tbl><w:tr><w:tc><w:tcPr><w:gridSpan w:val='-2'/></w:tcPr>" + w_p("a") + "</w:tc>"
     "<w:tc><w:tcPr><w:gridSpan/></w:tcPr>" + w_p("b") + "</w:tc>"
     "<w:tc><w:tcPr><w:gridSpan w:val='0'/></w:tcPr>" + w_p("c") + "</w:tc></w:tr></w:tbl>",
     ["Col1", "Col2", "Col3"], [[["a"], ["b"], ["c"]]]),
    # A vertical merge keeps one cell per row, its continuation empty.
    ("vertical_merge_keeps_a_cell_per_row",
     "<w:tbl><w:tr><w:tc><w:tcPr><w:vMerge w:val='restart'/></w:tcPr>" + w_p("v") + "</w:tc>"
     "<w:tc>" + w_p("1") + "</w:tc></w:tr>"
     "<w:tr><w:tc><w:tcPr><w:vMerge/></w:tcPr><w:p/></w:tc><w:tc>" + w_p("2") + "</w:tc></w:tr></w:tbl>",
     ["Col1", "Col2"], [[["v"], ["1"]], [[None], ["2"]]]),
    # Spans of a table nested in a cell are the nested table's own.
    ("nested_table_spans_stay_inside",
     "<w:tbl><w:tr><w:tc>" + w_p("o")
     + "<w:tbl><w:tr><w:tc><w:tcPr><w:gridSpan w:val='3'/></w:tcPr>" + w_p("i") + "</w:tc></w:tr></w:tbl>"
     + "</w:tc><w:tc>" + w_p("p") + "</w:tc></w:tr></w:tbl>",
     ["Col1", "Col2"], [[["o", "i"], ["p"]]]),
]


def cell_texts(cell):
    """Each paragraph of a cell as its text; a paragraph without inlines as None."""
    out = []
    for p in cell["content"]:
        out.append("".join(i["Text"] for i in p["inlines"]) if p["inlines"] else None)
    return out


@pytest.mark.parametrize("markup,headers,rows", [c[1:] for c in TABLE_CASES], ids=[c[0] for c in TABLE_CASES])
def test_tables(qv, markup, headers, rows):
    blocks = body(qv, docx(markup + w_p("after")))["blocks"]
    assert len(blocks) == 2 and blocks[1] == para(T("after"))
    table = blocks[0]["Table"]
    assert table["caption"] is None and table["synthetic_headers"] is True
    assert table["headers"] == headers
    assert [[cell_texts(c) for c in row] for row in table["rows"]] == rows
    if rows == [[[""]]]:
        assert table["rows"] == [[EMPTY_CELL]]


def test_nested_table_text_goes_into_the_outer_cell(qv):
    inner = w_table(["i1", "i2"], ["i3"])
    markup = (
        w_p("before")
        + "<w:tbl><w:tr><w:tc>" + w_p("o1") + inner + w_p("o1 after") + "</w:tc>"
        + "<w:tc>" + w_p("o2") + "</w:tc></w:tr>"
        + "<w:tr><w:tc>" + w_p("o3") + "</w:tc></w:tr></w:tbl>"
        + w_p("after")
    )
    blocks = body(qv, docx(markup))["blocks"]
    assert blocks[0] == para(T("before")) and blocks[2] == para(T("after")) and len(blocks) == 3
    table = blocks[1]["Table"]
    assert table["headers"] == ["Col1", "Col2"]
    assert [[cell_texts(c) for c in row] for row in table["rows"]] == [
        [["o1", "i1", "i2", "i3", "o1 after"], ["o2"]],
        [["o3"], [""]],
    ]


def test_table_padding_past_the_cell_budget_fails_cleanly(qv):
    # One wide row and many empty rows would pad to 25,000,000 cells.
    markup = "<w:tbl><w:tr>" + "<w:tc/>" * 25_000 + "</w:tr>" + "<w:tr/>" * 999 + "</w:tbl>"
    with pytest.raises(ValueError, match=r"^XML parse error: table too large: \d+ cells$"):
        read(qv, docx(markup))


def test_spans_are_bounded(qv):
    # No real table is wider than the span limit; one element must not
    # become millions of cells.
    markup = ("<w:tbl><w:tr><w:trPr><w:gridBefore w:val='99999999999999999999'/></w:trPr>"
              "<w:tc><w:tcPr><w:gridSpan w:val='4000000000'/></w:tcPr>" + w_p("a") + "</w:tc></w:tr></w:tbl>")
    [block] = body(qv, docx(markup))["blocks"]
    assert len(block["Table"]["headers"]) == 2048
    assert cell_texts(block["Table"]["rows"][0][1024]) == ["a"]


def merged_by_python_docx(tmp_path):
    """Two tables made by python-docx: a header cell spanning three of eight
    columns, and a two-by-four table whose second row merges its first two
    cells."""
    document = python_docx.Document()
    wide = document.add_table(rows=2, cols=8)
    for column, letter in enumerate("ABCDEFGH"):
        wide.cell(0, column).text = letter
        wide.cell(1, column).text = str(column + 1)
    merged = wide.cell(0, 2).merge(wide.cell(0, 4))
    merged.text = "C-E"
    for column in (5, 6, 7):
        wide.cell(0, column).text = "FGH"[column - 5]
    small = document.add_table(rows=2, cols=4)
    for column in range(4):
        small.cell(0, column).text = f"h{column + 1}"
    span = small.cell(1, 0).merge(small.cell(1, 1))
    span.text = "span"
    small.cell(1, 2).text = "c3"
    small.cell(1, 3).text = "c4"
    path = tmp_path / "merged.docx"
    document.save(path)
    return path.read_bytes()


def test_merged_cells_stay_under_their_columns_on_every_road(qv, tmp_path):
    from fixtures.docling_check import validate

    data = merged_by_python_docx(tmp_path)
    wide, small = [b["Table"] for b in body(qv, data)["blocks"] if "Table" in b]
    assert [cell_texts(c)[0] for c in wide["rows"][0]] == ["A", "B", "C-E", "", "", "F", "G", "H"]
    assert [cell_texts(c)[0] for c in small["rows"][1]] == ["span", "", "c3", "c4"]
    markdown = qv.markdown_from_bytes(data, format="docx")
    assert "| A | B | C-E |  |  | F | G | H |" in markdown
    assert "| span |  | c3 | c4 |" in markdown
    docling = json.loads(qv.docling_from_bytes(data, format="docx"))
    validate(json.dumps(docling))
    cells = docling["tables"][1]["data"]["table_cells"]
    assert [(c["text"], c["start_col_offset_idx"]) for c in cells if c["start_row_offset_idx"] == 1] == [
        ("span", 0), ("", 1), ("c3", 2), ("c4", 3)]


def test_text_after_a_text_box_in_the_same_paragraph_is_kept(qv):
    textbox = (
        "<w:r><w:pict><v:shape xmlns:v='urn:schemas-microsoft-com:vml'><v:textbox><w:txbxContent>"
        + w_p("boxed")
        + "</w:txbxContent></v:textbox></v:shape></w:pict></w:r>"
    )
    markup = "<w:p>" + w_r("before ") + textbox + w_r("after") + "</w:p>" + w_p("next")
    blocks = body(qv, docx(markup))["blocks"]
    assert blocks == [para(T("before ")), para(T("boxed")), para(T("after")), para(T("next"))]


COMMENTS = (
    '<w:comment w:id="0" w:author="\u00a0Ann "><w:p>' + w_r("Hello") + "</w:p><w:p>" + w_r("World") + "</w:p></w:comment>"
    '<w:comment w:id="1"><w:p><w:r><w:t>a</w:t><w:tab/><w:t>b</w:t><w:br/></w:r></w:p></w:comment>'
    '<w:comment w:id="2" w:author="Old"><w:p>' + w_r("replaced") + "</w:p></w:comment>"
    '<w:comment w:id="2" w:author="New"><w:p>' + w_r(" later ") + "</w:p></w:comment>"
    '<w:comment w:author="No id"><w:p>' + w_r("dropped") + "</w:p></w:comment>"
    '<w:comment w:id="3" w:author="E"/>'
)


def test_comments_anchors_and_markers(qv):
    markup = (
        '<w:p><w:commentRangeStart w:id="1"/>' + w_r("See")
        + '<w:r><w:commentReference w:id="0"/></w:r><w:r><w:commentReference w:id="0"/></w:r>'
        + '<w:r><w:commentReference w:id="42"/></w:r></w:p>'
        + '<w:p><w:r><w:commentReference w:id="2"/></w:r><w:r><w:commentReference w:id="3"/></w:r></w:p>'
    )
    header = w_story("hdr", '<w:p><w:r><w:t>H</w:t><w:commentReference w:id="0"/></w:r></w:p>')
    ir = read(qv, docx(markup, comments=COMMENTS, parts={"word/header1.xml": header}))
    body_section, header_section = ir["sections"]
    assert body_section["blocks"] == [para(T("See[^c0][^c0]")), para(T("[^c2][^c3]"))]
    assert body_section["comments"] == [
        {"id": "c1", "author": "", "text": "a\tb"},
        {"id": "c0", "author": "Ann", "text": "Hello\nWorld"},
        {"id": "c2", "author": "New", "text": "later"},
        {"id": "c3", "author": "E", "text": ""},
    ]
    assert header_section["blocks"] == [para(T("H[^c0]"))]
    assert header_section["comments"] == [{"id": "c0", "author": "Ann", "text": "Hello\nWorld"}]


def test_comment_reference_ends_a_hyperlink(qv):
    markup = (
        '<w:p><w:hyperlink r:id="rId5">' + w_r("link")
        + '<w:r><w:commentReference w:id="0"/></w:r>' + w_r("tail") + "</w:hyperlink>" + w_r("!") + "</w:p>"
    )
    blocks = body(qv, docx(markup, document_rels=LINKS, comments=COMMENTS))["blocks"]
    assert blocks == [para(L("link", "http://e.com/a?b=1&c=2", "rId5"), T("[^c0]tail!"))]


def test_comments_written_by_python_docx(qv, tmp_path):
    document = python_docx.Document()
    paragraph = document.add_paragraph("Commented text")
    document.add_comment(paragraph.runs, text="A remark", author="Zoë", initials="Z")
    path = tmp_path / "c.docx"
    document.save(path)
    section = body(qv, path.read_bytes())
    assert section["comments"] == [{"id": "c0", "author": "Zoë", "text": "A remark"}]
    assert section["blocks"] == [para(T("Commented text[^c0]"))]


def test_properties(qv):
    data = docx(
        w_p("x"),
        core=core_properties(title="  Report  ", creator="A &amp; B"),
        app="<Properties><Pages>3</Pages><TitlesOfParts><vector><lpstr>one</lpstr><lpstr>two</lpstr>"
        "</vector></TitlesOfParts></Properties>",
        custom=custom_properties(("Client", " ACME "), '<property name="Empty"/>', "<property><vt:i4>1</vt:i4></property>"),
    )
    props = read(qv, data)["properties"]
    assert props["core"] == {"title": "Report", "creator": "A & B"}
    assert props["app"] == {"Pages": "3", "lpstr": "two"}
    assert props["custom"] == {"Client": "ACME"}


@pytest.mark.parametrize("kwargs,expected", [
    ({}, None),
    ({"core": core_properties(title="   ")}, None),
    ({"custom": custom_properties(("K", "v"))}, {"core": {}, "app": {}, "custom": {"K": "v"}}),
])
def test_properties_absent_unless_an_entry_exists(qv, kwargs, expected):
    assert read(qv, docx(w_p("x"), **kwargs))["properties"] == expected


ERROR_CASES = [
    ("mismatched_end_tag_in_body", {"document": w_story("document", "<w:p><w:r></w:p>")}, "XML parse error: "),
    ("bad_entity_in_text", {"body": "<w:p><w:r><w:t>&bogus;</w:t></w:r></w:p>"}, "XML parse error: "),
    ("malformed_comments", {"body": w_p("x"), "parts": {"word/comments.xml": "<w:comments><w:comment></w:x></w:comments>"}}, "XML parse error: "),
    ("malformed_header", {"body": w_p("x"), "parts": {"word/header1.xml": "<a><b></a>"}}, "XML parse error: "),
    ("malformed_core_properties", {"body": w_p("x"), "core": "<a><b></a>"}, "XML parse error: "),
    ("bad_entity_in_custom_property", {"body": w_p("x"), "custom": custom_properties(("K", "&nope;"))}, "XML parse error: "),
    ("malformed_relationships", {"body": w_p("x"), "document_rels": "<Relationships><x></Relationships>"}, "XML parse error: "),
]


@pytest.mark.parametrize("kwargs,prefix", [c[1:] for c in ERROR_CASES], ids=[c[0] for c in ERROR_CASES])
def test_errors(qv, kwargs, prefix):
    with pytest.raises(ValueError) as info:
        read(qv, docx(**kwargs))
    assert str(info.value).startswith(prefix)


def test_not_a_package_and_missing_main_part(qv):
    with pytest.raises(ValueError, match=r"^ZIP error: "):
        read(qv, b"plain text, no archive")
    # No main document part: no body section and no error.
    ir = read(qv, docx(parts={"word/footer1.xml": w_story("ftr", w_p("f"))}))
    assert [s["name"] for s in ir["sections"]] == ["footer1"]


def test_attribute_with_bad_reference_is_used_raw(qv):
    markup = '<w:p><w:fldSimple w:instr="HYPERLINK http://a/?x&bad;">' + w_r("t") + "</w:fldSimple></w:p>"
    assert body(qv, docx(markup))["blocks"] == [para(L("t", "http://a/?x&bad;"))]
