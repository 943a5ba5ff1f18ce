"""The PPTX reader as seen through extract_ir_json: slide list, titles, the
DrawingML walk (groups, tables, links, breaks), notes, comments, properties
and errors."""
import io
import json

import pptx as python_pptx
import pytest
from pptx.util import Inches

from fixtures.ooxml_packages import (
    CONTENT_TYPES,
    HYPERLINK,
    P_NS,
    R_NS,
    SLIDE,
    a_p,
    a_r,
    core_properties,
    custom_properties,
    p_shape,
    p_slide,
    p_table,
    pptx,
    zip_package,
)


def read(qv, data):
    return json.loads(qv.extract_ir_json(data, format="pptx"))


def slide_of(qv, *args, **kwargs):
    (slide,) = read(qv, pptx(*args, **kwargs))["slides"]
    return slide


def T(text):
    return {"Text": text}


def L(display, target, rel_id):
    return {"Link": {"display": display, "target": target, "rel_id": rel_id}}


def para(*inlines):
    return {"Paragraph": {"inlines": list(inlines)}}


def texts(blocks):
    """Each paragraph block as its joined text, each table as "<table>"."""
    out = []
    for block in blocks:
        if "Table" in block:
            out.append("<table>")
        else:
            out.append("".join(i.get("Text", "") or i.get("Link", {}).get("display", "")
                               for i in block["Paragraph"]["inlines"]))
    return out


def test_title_placeholder_and_body(qv):
    slide = slide_of(qv, p_slide(p_shape(a_p("Hello"), placeholder="title"), p_shape(a_p("World"))))
    assert slide == {
        "number": 1,
        "title": "Hello",
        "blocks": [para(T("Hello")), para(T("World"))],
        "notes": None,
        "comments": [],
    }


def test_slide_list_numbers_and_entries(qv):
    one, two = p_slide(p_shape(a_p("one"))), p_slide(p_shape(a_p("two")))
    ext = (
        '<p:extLst><p:ext uri="{521415D9-36F7-43E2-AB2F-B90AF26B5E84}">'
        '<p14:sectionLst xmlns:p14="http://schemas.microsoft.com/office/powerpoint/2010/main">'
        '<p14:section name="S" id="{X}"><p14:sldIdLst><p14:sldId id="256"/></p14:sldIdLst>'
        "</p14:section></p14:sectionLst></p:ext></p:extLst>"
    )
    # The middle entry has no relationship id; the section list uses up a number.
    ids = '<p:sldId id="256" r:id="rId1"/><p:sldId id="300"/><p:sldId id="257" r:id="rId2"/>'
    presentation = (
        f'<p:presentation xmlns:p="{P_NS}" xmlns:r="{R_NS}"><p:sldIdLst>{ids}</p:sldIdLst>{ext}</p:presentation>'
    )
    ir = read(qv, pptx(one, two, presentation=presentation))
    assert [(s["number"], s["title"]) for s in ir["slides"]] == [(1, "one"), (3, "two")]
    # The same relationship listed twice gives two slides.
    ir = read(qv, pptx(one, slide_ids='<p:sldId r:id="rId1"/><p:sldId r:id="rId1"/>'))
    assert [(s["number"], s["title"]) for s in ir["slides"]] == [(1, "one"), (2, "one")]
    # No entries: no slides, properties still read.
    ir = read(qv, pptx(one, slide_ids="", core=core_properties(title="Deck")))
    assert ir["slides"] == [] and ir["properties"]["core"] == {"title": "Deck"}


def group(*shapes):
    return "<p:grpSp><p:nvGrpSpPr/><p:grpSpPr/>" + "".join(shapes) + "</p:grpSp>"


PICTURE_WITH_TITLE_PLACEHOLDER = (
    '<p:pic><p:nvPicPr><p:cNvPr id="4" name="pic"/><p:cNvPicPr/><p:nvPr><p:ph type="title"/></p:nvPr></p:nvPicPr></p:pic>'
)

TITLE_CASES = [
    ("fallback_first_non_blank_paragraph", [p_shape(a_p(" "), a_p("First"), a_p("Second"))], "First"),
    ("only_table_text_has_no_title", [p_table(["cell"])], None),
    ("title_trimmed_block_keeps_spaces", [p_shape(a_p("  Spaced  "), placeholder="title")], "Spaced"),
    ("centred_title", [p_shape(a_p("Body")), p_shape(a_p("Centre"), placeholder="ctrTitle")], "Centre"),
    ("subtitle_is_not_a_title", [p_shape(a_p("Sub"), placeholder="subTitle"), p_shape(a_p("X"))], "Sub"),
    ("placeholder_outside_shapes_marks_nothing",
     [PICTURE_WITH_TITLE_PLACEHOLDER, p_shape(a_p("Body"))], "Body"),
    ("title_shape_inside_a_group", [p_shape(a_p("Body")), group(p_shape(a_p("Grouped"), placeholder="title"))],
     "Grouped"),
    ("first_non_blank_title_paragraph", [p_shape(a_p(""), a_p("T2"), placeholder="title")], "T2"),
    ("link_without_display_gives_its_target",
     [p_shape('<a:p><a:r><a:rPr><a:hlinkClick r:id="rId7"/></a:rPr><a:t></a:t></a:r></a:p>')], "http://t.example/"),
]


@pytest.mark.parametrize("shapes,title", [c[1:] for c in TITLE_CASES], ids=[c[0] for c in TITLE_CASES])
def test_titles(qv, shapes, title):
    slide = {"xml": p_slide(*shapes), "rels": [("rId7", HYPERLINK, "http://t.example/", "External")]}
    result = slide_of(qv, slide)
    assert result["title"] == title
    if title == "Spaced":
        assert result["blocks"] == [para(T("  Spaced  "))]


LINK_RELS = [
    ("rId2", HYPERLINK, "http://x.example/?a=1&amp;b=2", "External"),
    ("rId3", SLIDE, "slide2.xml"),
]

INLINE_CASES = [
    ("runs_are_separate_texts", a_p("a ", "b"), [T("a "), T("b")]),
    ("known_link", "<a:p>" + a_r("go", link="rId2") + "</a:p>", [L("go", "http://x.example/?a=1&b=2", "rId2")]),
    ("internal_link_target_is_resolved", "<a:p>" + a_r("next", link="rId3") + "</a:p>",
     [L("next", "ppt/slides/slide2.xml", "rId3")]),
    ("unknown_and_empty_link_ids_are_text",
     "<a:p>" + a_r("u", link="rId99") + a_r("e", link="") + "</a:p>", [T("u"), T("e")]),
    ("unprefixed_id_is_not_a_link",
     '<a:p><a:r><a:rPr><a:hlinkClick id="rId2"/></a:rPr><a:t>plain</a:t></a:r></a:p>', [T("plain")]),
    ("link_with_empty_text_keeps_empty_display",
     "<a:p>" + a_r("x") + '<a:r><a:rPr><a:hlinkClick r:id="rId2"/></a:rPr></a:r></a:p>',
     [T("x"), L("", "http://x.example/?a=1&b=2", "rId2")]),
    ("break_between_runs", "<a:p>" + a_r("a") + "<a:br/>" + a_r("b") + "</a:p>", [T("a"), T("\n"), T("b")]),
    ("break_inside_a_run", "<a:p><a:r><a:t>a</a:t><a:br/><a:t>b</a:t></a:r></a:p>", [T("a\nb")]),
    ("field_text_outside_runs", '<a:p>' + a_r("Page ") + '<a:fld id="{1}" type="slidenum"><a:t>3</a:t></a:fld></a:p>',
     [T("Page "), T("3")]),
    ("entities_and_cdata", "<a:p><a:r><a:t>a &amp; b<![CDATA[ <c> ]]></a:t></a:r></a:p>", [T("a & b <c> ")]),
]


@pytest.mark.parametrize("paragraph,inlines", [c[1:] for c in INLINE_CASES], ids=[c[0] for c in INLINE_CASES])
def test_paragraph_inlines(qv, paragraph, inlines):
    slide = slide_of(qv, {"xml": p_slide(p_shape(paragraph)), "rels": LINK_RELS})
    assert slide["blocks"] == [para(*inlines)]


def test_blank_paragraphs_are_dropped(qv):
    shape = p_shape(a_p("  "), "<a:p><a:br/><a:r><a:t> </a:t></a:r><a:br/></a:p>", "<a:p/>", a_p("kept"))
    assert slide_of(qv, p_slide(shape))["blocks"] == [para(T("kept"))]


def test_tables_ragged_empty_and_grouped(qv):
    table = p_table(["a", "b", "c"], ["d"], ["e", ""])
    empty = "<p:graphicFrame><a:graphic><a:graphicData><a:tbl><a:tblGrid/></a:tbl></a:graphicData></a:graphic></p:graphicFrame>"
    slide = slide_of(qv, p_slide(group(p_shape(a_p("before")), table), empty, p_shape(a_p("after"))))
    assert texts(slide["blocks"]) == ["before", "<table>", "<table>", "after"]
    first, second = slide["blocks"][1]["Table"], slide["blocks"][2]["Table"]
    assert first["headers"] == ["Col1", "Col2", "Col3"] and first["synthetic_headers"] is True
    assert first["caption"] is None
    empty_cell = {"content": [{"inlines": [T("")]}]}
    assert [[c["content"][0]["inlines"] for c in row] for row in first["rows"]] == [
        [[T("a")], [T("b")], [T("c")]],
        [[T("d")], [T("")], [T("")]],
        [[T("e")], [T("")], [T("")]],
    ]
    assert second == {"caption": None, "headers": ["Col1"], "rows": [[empty_cell]], "synthetic_headers": True}


def test_table_padding_past_the_cell_budget_fails_cleanly(qv):
    rows = "<a:tr>" + "<a:tc/>" * 25_000 + "</a:tr>" + "<a:tr/>" * 999
    frame = f"<p:graphicFrame><a:graphic><a:graphicData><a:tbl>{rows}</a:tbl></a:graphicData></a:graphic></p:graphicFrame>"
    with pytest.raises(ValueError, match=r"^XML parse error: table too large: \d+ cells$"):
        read(qv, pptx(p_slide(frame)))


def notes_slide(*shapes):
    return p_slide(*shapes, root="notes")


NOTES_CASES = [
    ("body_and_table_paragraphs_in_order",
     notes_slide(p_shape(a_p("Slide image"), placeholder="sldImg"), p_shape(a_p("note 1"), a_p(" "), a_p("note 2")),
                 p_table(["c1", "c2"])),
     ["Slide image", "note 1", "note 2", "c1", "c2"]),
    ("only_the_slide_number",
     notes_slide(p_shape("<a:p><a:fld type='slidenum'><a:t>7</a:t></a:fld></a:p>", placeholder="sldNum")), ["7"]),
    ("no_text", notes_slide(p_shape(a_p(" "))), None),
]


@pytest.mark.parametrize("notes,expected", [c[1:] for c in NOTES_CASES], ids=[c[0] for c in NOTES_CASES])
def test_notes(qv, notes, expected):
    slide = slide_of(qv, {"xml": p_slide(p_shape(a_p("S"))), "notes": notes})
    if expected is None:
        assert slide["notes"] is None
    else:
        assert texts({"Paragraph": p} for p in slide["notes"]) == expected
    assert texts(slide["blocks"]) == ["S"]


COMMENT_LIST = (
    '<p:cm authorId="0" dt="2024-01-01" idx="1"><p:pos x="1" y="2"/><p:text>First &amp; <b>bold</b></p:text></p:cm>'
    '<p:cm idx="2"><p:text>  no author  </p:text></p:cm>'
    '<p:cm authorId="9" idx="3"><p:text>unknown author</p:text></p:cm>'
    '<p:cm authorId="1"/>'
    '<p:cm authorId="0"><p:text>bad &nope; ref</p:text><p:text>, kept</p:text></p:cm>'
)
AUTHORS = (
    '<p:cmAuthor id="0" name="Ann &amp; Bo" initials="A"/>'
    '<p:cmAuthor id="1" name="Cy"/><p:cmAuthor name="no id"/>'
)


def test_comments_and_authors(qv):
    slide = slide_of(qv, {"xml": p_slide(p_shape(a_p("S"))), "comments": COMMENT_LIST}, authors=AUTHORS)
    assert slide["comments"] == [
        {"id": "c1", "author": "Ann & Bo", "text": "First & bold"},
        {"id": "c2", "author": "", "text": "no author"},
        {"id": "c3", "author": "9", "text": "unknown author"},
        {"id": "c4", "author": "Cy", "text": ""},
        {"id": "c5", "author": "Ann & Bo", "text": ", kept"},
    ]
    # Without the authors part the author ids stand in for the names.
    slide = slide_of(qv, {"xml": p_slide(p_shape(a_p("S"))), "comments": COMMENT_LIST})
    assert [c["author"] for c in slide["comments"]] == ["0", "", "9", "1", "0"]


def test_malformed_comments_and_authors_keep_what_was_read(qv):
    comments = '<p:cm authorId="0"><p:text>one</p:text></p:cm><p:cm authorId="0"><p:text>two</p:bad></p:cm>'
    authors = '<p:cmAuthor id="0" name="Ann"/><p:cmAuthor id="1" name="Bo"></p:wrong>'
    slide = slide_of(qv, {"xml": p_slide(p_shape(a_p("S"))), "comments": comments}, authors=authors)
    assert slide["comments"] == [{"id": "c1", "author": "Ann", "text": "one"}]


def test_relationship_types_of_other_namespaces_are_not_recognised(qv):
    strict = "http://purl.oclc.org/ooxml/officeDocument/relationships/"
    slide_rels = [("rIdN", strict + "notesSlide", "../notesSlides/n.xml"),
                  ("rIdC", strict + "comments", "../comments/c.xml")]
    slide = slide_of(qv, {"xml": p_slide(p_shape(a_p("S"))), "rels": slide_rels})
    assert slide["notes"] is None and slide["comments"] == []


def test_properties(qv):
    custom = custom_properties(("Client", "  ACME "), "<property><vt:lpwstr>no name</vt:lpwstr></property>",
                               '<property name="Empty"/>')
    ir = read(qv, pptx(p_slide(), core=core_properties(title=" Deck "), custom=custom))
    assert ir["properties"] == {"core": {"title": "Deck"}, "app": {}, "custom": {"Client": "ACME"}}
    assert read(qv, pptx(p_slide()))["properties"] is None


ERROR_CASES = [
    ("missing_presentation", {"raw": {"[Content_Types].xml": CONTENT_TYPES, "ppt/slides/slide1.xml": p_slide()}},
     "Missing required part: ppt/presentation.xml"),
    ("slide_id_without_relationship", {"slide_ids": '<p:sldId r:id="rId9"/>'},
     "Missing required part: presentation rel for rId9"),
    ("malformed_slide", {"slide": "<p:sld><p:cSld></p:sld>"}, "XML parse error: "),
    ("bad_reference_in_slide_text", {"slide": p_slide(p_shape(a_p("&bogus;")))}, "XML parse error: "),
    ("malformed_presentation", {"presentation": "<p:presentation><x></p:presentation>"}, "XML parse error: "),
    ("malformed_custom_properties", {"custom": "<Properties><property name='a'></x></Properties>"}, "XML parse error: "),
    ("missing_notes_part", {"slide": {"xml": p_slide(), "rels": [
        ("rIdN", "http://schemas.openxmlformats.org/officeDocument/2006/relationships/notesSlide", "../notesSlides/gone.xml")]}},
     "Missing required part: ppt/notesSlides/gone.xml"),
    ("missing_comments_part", {"slide": {"xml": p_slide(), "rels": [
        ("rIdC", "http://schemas.openxmlformats.org/officeDocument/2006/relationships/comments", "../comments/gone.xml")]}},
     "Missing required part: ppt/comments/gone.xml"),
]


@pytest.mark.parametrize("case,message", [c[1:] for c in ERROR_CASES], ids=[c[0] for c in ERROR_CASES])
def test_errors(qv, case, message):
    case = dict(case)
    if "raw" in case:
        data = zip_package(case["raw"])
    else:
        slides = [case.pop("slide")] if "slide" in case else [p_slide(p_shape(a_p("S")))]
        data = pptx(*slides, **case)
    with pytest.raises(ValueError) as info:
        read(qv, data)
    assert str(info.value).startswith(message)
    if not message.endswith(": "):
        assert str(info.value) == message


def test_deck_written_by_python_pptx(qv):
    prs = python_pptx.Presentation()
    slide = prs.slides.add_slide(prs.slide_layouts[1])
    slide.shapes.title.text = "Quarterly"
    body = slide.placeholders[1].text_frame
    body.text = "Revenue"
    run = body.add_paragraph().add_run()
    run.text = "details"
    run.hyperlink.address = "https://example.com/q"
    table = slide.shapes.add_table(2, 2, Inches(1), Inches(4), Inches(4), Inches(1)).table
    table.cell(0, 0).text = "h1"
    table.cell(1, 1).text = "v"
    slide.notes_slide.notes_text_frame.text = "Speaker note"
    second = prs.slides.add_slide(prs.slide_layouts[6])
    box = second.shapes.add_textbox(Inches(1), Inches(1), Inches(2), Inches(1))
    box.text_frame.text = "Loose text"
    buffer = io.BytesIO()
    prs.save(buffer)

    ir = read(qv, buffer.getvalue())
    first, last = ir["slides"]
    assert first["title"] == "Quarterly" and last["title"] == "Loose text"
    assert texts(first["blocks"]) == ["Quarterly", "Revenue", "details", "<table>"]
    link = first["blocks"][2]["Paragraph"]["inlines"][0]["Link"]
    assert link["target"] == "https://example.com/q" and link["rel_id"].startswith("rId")
    rows = first["blocks"][3]["Table"]["rows"]
    assert [[c["content"][0]["inlines"] for c in row] for row in rows] == [[[T("h1")], [T("")]], [[T("")], [T("v")]]]
    assert texts({"Paragraph": p} for p in first["notes"]) == ["Speaker note"]
    assert last["notes"] is None
