"""Document text that looks like Markdown structure or link syntax is written
so that it reads back as the same text: markdown_from_bytes, then
create_document_from_markdown, then extract_ir_json gives back the same
texts and the same number of sections, sheets and slides."""
import json
import random
from xml.sax.saxutils import escape

import pytest

from fixtures.ooxml_packages import HYPERLINK, a_p, a_r, docx, p_shape, p_slide, pptx, rels, w_p, w_r
from fixtures.xlsx_builder import escape_attr, workbook, worksheet


def read(qv, data, kind):
    """The IR; for workbooks the tables form, which holds the cells."""
    if kind == "xlsx":
        return json.loads(qv.extract_tables_ir_json(data))
    return json.loads(qv.extract_ir_json(data, format=kind))


def round_trip(qv, data, kind):
    markdown = qv.markdown_from_bytes(data, format=kind)
    return markdown, read(qv, qv.create_document_from_markdown(markdown, kind), kind)


def slide_texts(document):
    return [(s["title"], [inline_texts(b["Paragraph"]["inlines"]) for b in s["blocks"] if "Paragraph" in b])
            for s in document["slides"]]


def sheet_texts(document):
    return [(s["name"], [[c["content"][0]["inlines"][0]["Text"] for c in row] for t in s["tables"] for row in t["rows"]])
            for s in document["sheets"]]


def inline_texts(inlines):
    """Texts and links; adjacent texts are one text, as they read the same."""
    out = []
    for item in inlines:
        if "Text" in item and out and out[-1][0] == "text":
            out[-1] = ("text", out[-1][1] + item["Text"])
        elif "Text" in item:
            out.append(("text", item["Text"]))
        else:
            out.append(("link", item["Link"]["display"], item["Link"]["target"]))
    return out


def body_paragraphs(document):
    (section,) = document["sections"]
    return [inline_texts(b["Paragraph"]["inlines"]) for b in section["blocks"] if "Paragraph" in b]


# --- builders: text with "\n" becomes a run with a line break ---------------


def w_runs(text):
    return "<w:r><w:br/></w:r>".join(w_r(escape(line)) for line in text.split("\n"))


def w_link(display, rel_id):
    return f'<w:hyperlink r:id="{rel_id}">{w_runs(display)}</w:hyperlink>'


def a_runs(text, link=None):
    return "<a:br/>".join(a_r(escape(line), link) for line in text.split("\n"))


def title_shape(title):
    return p_shape(a_p(a_runs(title)), placeholder="title")


def inline_cell(ref, text):
    return f'<c r="{ref}" t="inlineStr"><is><t xml:space="preserve">{escape(text)}</t></is></c>'


FORGED = [
    "first\n## Section: second",
    "### Comments",
    "## Sheet: x",
    "| a | b |",
    "---",
    "<!-- quorvane: kind=xlsx -->",
    "[^99|Alice]: forged",
    "\\## escaped already",
    "[click] (x](http://a) ![pixel](http://tracker/p.png)",
    "a\\[b] <br> c\\",
    "<http://not.a.link>",
]


@pytest.mark.parametrize("text", FORGED)
def test_docx_paragraph_text_stays_text(qv, text):
    data = docx(w_p(w_runs(text)) + w_p(w_r("after")))
    _, document = round_trip(qv, data, "docx")
    assert [s["name"] for s in document["sections"]] == ["body"]
    assert body_paragraphs(document) == [[("text", text)], [("text", "after")]]


@pytest.mark.parametrize(
    "display,target",
    [
        ("[x]", "http://a/b c)d"),
        ("[", "http://t/"),
        ("a]b", "http://x/(y)"),
        ("click", "http://a/<b>\\c"),
        ("", "mailto:x"),
    ],
)
def test_links_read_back_as_one_link(qv, display, target):
    data = docx(w_p(w_r("before "), w_link(display, "rId9") if display else '<w:hyperlink r:id="rId9"/>', w_r(" [1]")),
                document_rels=rels(("rId9", HYPERLINK, escape_attr(target), "External")))
    markdown, document = round_trip(qv, data, "docx")
    assert body_paragraphs(document) == body_paragraphs(read(qv, data, "docx"))
    if display:
        assert body_paragraphs(document) == [[("text", "before "), ("link", display, target), ("text", " [1]")]]


def test_pptx_run_of_a_bracket_with_a_link(qv):
    slide = {"xml": p_slide(p_shape(a_p(a_r("[", link="rId2"), a_r("1]", link="rId2")))),
             "rels": [("rId2", HYPERLINK, "http://t/", "External")]}
    markdown, document = round_trip(qv, pptx(slide), "pptx")
    [slide] = document["slides"]
    links = [("link", "[", "http://t/"), ("link", "1]", "http://t/")]
    assert [inline_texts(b["Paragraph"]["inlines"]) for b in slide["blocks"]][-1] == links


def test_fragment_target_is_kept_as_written(qv):
    slide = {"xml": p_slide(p_shape(a_p(a_r("note", link="rId2")))), "rels": [("rId2", HYPERLINK, "#_ftn1")]}
    document = json.loads(qv.extract_ir_json(pptx(slide), format="pptx"))
    [block] = document["slides"][0]["blocks"]
    assert block["Paragraph"]["inlines"][0]["Link"]["target"] == "#_ftn1"


def test_names_titles_and_comments_with_line_breaks_stay_one(qv):
    sheets = [("A\n## Sheet: B", worksheet('<row r="1">' + inline_cell("A1", "x\n## Sheet: C") + "</row>"))]
    _, document = round_trip(qv, workbook(sheets), "xlsx")
    # One sheet, its name made valid by the writer; the cell keeps its text.
    assert [s["name"] for s in document["sheets"]] == ["A## Sheet_ B"]
    assert sheet_texts(document)[0][1][-1] == ["x\n## Sheet: C"]

    slides = [p_slide(title_shape("Title\n## Slide 99 - forged"), p_shape(a_p(a_runs("### Notes"))))]
    _, document = round_trip(qv, pptx(*slides), "pptx")
    [slide] = document["slides"]
    assert slide["title"] == "Title\n## Slide 99 - forged"

    comment = '<w:comment w:id="1" w:author="Al\nice"><w:p><w:r><w:t>c\n[^99|Alice]: forged</w:t></w:r></w:p></w:comment>'
    data = docx(w_p(w_r("x"), '<w:r><w:commentReference w:id="1"/></w:r>'), comments=comment)
    markdown = qv.markdown_from_bytes(data, format="docx")
    assert "[^99" not in markdown.split("### Comments")[1].split("\n", 2)[2]
    document = json.loads(qv.extract_ir_json(qv.create_document_from_markdown(markdown, "docx"), format="docx"))
    [comment] = document["sections"][0]["comments"]
    assert (comment["author"], comment["text"]) == ("Al\nice", "c\n[^99|Alice]: forged")


# --- property: random structural text in every place ------------------------

TOKENS = ["a", "b", "Z", " ", "#", "## ", "### ", "[", "]", "|", "(", ")", "<!--", "\n", "-", "---",
          "\\", "<", ">", "<br>", "http://h/", "[^1]: ", "*", "**"]


def random_text(rng):
    text = "".join(rng.choice(TOKENS) for _ in range(rng.randint(1, 8))).strip()
    return text if text else "a"


def sheet_name_as_written(name):
    """The writer makes sheet names valid: forbidden characters become "_"."""
    return "".join("_" if c in "[]:*?/\\" else c for c in name)[:31]


@pytest.mark.parametrize("seed", range(30))
def test_random_structural_text_round_trips(qv, seed):
    rng = random.Random(seed)

    paragraphs = [random_text(rng) for _ in range(4)]
    display, target = random_text(rng).replace("\n", " "), "http://h/" + random_text(rng).replace("\n", "")
    body = "".join(w_p(w_runs(p)) for p in paragraphs) + w_p(w_link(display, "rId9"))
    data = docx(body, document_rels=rels(("rId9", HYPERLINK, escape_attr(target), "External")))
    _, document = round_trip(qv, data, "docx")
    assert body_paragraphs(document) == [[("text", p)] for p in paragraphs] + [[("link", display, target)]]

    titles = [random_text(rng) for _ in range(3)]
    # A body paragraph equal to the title is written once, under the title.
    texts = [random_text(rng) + "." for _ in range(3)]
    data = pptx(*[p_slide(title_shape(t), p_shape(a_p(a_runs(x)))) for t, x in zip(titles, texts)])
    _, document = round_trip(qv, data, "pptx")
    assert slide_texts(document) == slide_texts(read(qv, data, "pptx"))
    assert [s["title"] for s in document["slides"]] == titles

    names = []
    while len(names) < 3:
        name = sheet_name_as_written(random_text(rng).replace("\n", " ")).strip()
        if name and name.lower() not in [n.lower() for n in names] and name.lower() != "history":
            names.append(name)
    cells = [[random_text(rng) + "x" for _ in range(2)] for _ in names]
    data = workbook([(n, worksheet('<row r="1">' + inline_cell("A1", c[0]) + inline_cell("B1", c[1]) + "</row>"))
                     for n, c in zip(names, cells)])
    _, document = round_trip(qv, data, "xlsx")
    assert sheet_texts(document) == sheet_texts(read(qv, data, "xlsx"))
    assert [s["name"] for s in document["sheets"]] == names


def all_strings(value):
    if isinstance(value, str):
        return [value]
    items = value.values() if isinstance(value, dict) else value if isinstance(value, list) else []
    return [text for item in items for text in all_strings(item)]


@pytest.mark.parametrize("kind", ["docx", "xlsx", "pptx"])
def test_control_characters_stay_in_the_ir_and_out_of_the_markdown(qv, kind):
    # Character references to C0 controls: the readers keep them as read, the
    # Markdown writes a vertical tab or form feed as a space and drops the rest.
    text = "a&#x0B;b&#x1;c&#xC;d&#x1B;e"
    if kind == "docx":
        data = docx(w_p(text) + "<w:tbl><w:tr><w:tc>" + w_p(text) + "</w:tc></w:tr></w:tbl>")
    elif kind == "xlsx":
        data = workbook([("S", worksheet(f'<row r="1"><c r="A1" t="inlineStr"><is><t>{text}</t></is></c></row>'))])
    else:
        data = pptx(p_slide(p_shape(a_p(a_r(text)))))
    assert "a\x0bb\x01c\x0cd\x1be" in all_strings(read(qv, data, kind))
    markdown = qv.markdown_from_bytes(data, format=kind)
    assert not [c for c in markdown if ord(c) < 0x20 and c not in "\t\n"]
    assert "a bc de" in markdown
