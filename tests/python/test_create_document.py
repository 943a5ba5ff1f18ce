"""create_document_from_markdown: argument and format errors, deterministic
and well-formed packages, and peers (python-docx, openpyxl, python-pptx)
reading back what was written."""
import io
import re

import docx
import openpyxl
import pptx
import pytest

from conftest import CORPUS
from fixtures.markdown_samples import DOCX_MD, HOSTILE_SAMPLES, PPTX_MD, SAMPLES, XLSX_MD
from fixtures.office_packages import check_package, parts, relationships




def create(qv, markdown, fmt):
    package = qv.create_document_from_markdown(markdown, fmt)
    assert isinstance(package, bytes)
    return package


# ---------------------------------------------------------------- arguments


@pytest.mark.parametrize("fmt", ["pdf", "csv", "odt", "Odt ", "", ".pptxx"])
def test_unsupported_format_quotes_argument_as_passed(qv, fmt):
    with pytest.raises(ValueError) as error:
        qv.create_document_from_markdown(DOCX_MD, fmt)
    assert str(error.value) == f"format must be one of: docx, xlsx, pptx (got {fmt})"


@pytest.mark.parametrize("fmt", [" DOCX ", ".docx", "Docx", "\t.XLSX\n", "pptx"])
def test_format_names_are_read_loosely(qv, fmt):
    assert create(qv, DOCX_MD, fmt)[:2] == b"PK"


@pytest.mark.parametrize("markdown", ["", "## Notes\n", "just text", "<!-- quorvane: profile=human -->\n"])
def test_markdown_without_kind_fails_before_format_is_read(qv, markdown):
    with pytest.raises(ValueError) as error:
        qv.create_document_from_markdown(markdown, "odt")
    assert str(error.value) == "failed to parse markdown: cannot determine document kind from markdown content"


def test_arguments_must_be_str(qv):
    with pytest.raises(TypeError, match="markdown"):
        qv.create_document_from_markdown(b"## Section: a", "docx")
    with pytest.raises(TypeError, match="format"):
        qv.create_document_from_markdown("## Section: a", None)
    assert qv.create_document_from_markdown(markdown="## Section: a", format="docx")[:2] == b"PK"


# ------------------------------------------------------- packages as a whole


@pytest.mark.parametrize("fmt", ["docx", "xlsx", "pptx"])
@pytest.mark.parametrize("kind", ["docx", "xlsx", "pptx"])
def test_packages_are_deterministic_and_well_formed(qv, kind, fmt):
    # Every writer accepts every kind: it reads only its own list.
    first = create(qv, SAMPLES[kind], fmt)
    assert create(qv, SAMPLES[kind], fmt) == first
    check_package(first)


def test_threads_create_the_same_packages(qv):
    from concurrent.futures import ThreadPoolExecutor

    jobs = [(SAMPLES[kind], fmt) for kind in SAMPLES for fmt in ("docx", "xlsx", "pptx")] * 4
    expected = [create(qv, markdown, fmt) for markdown, fmt in jobs]
    with ThreadPoolExecutor(max_workers=8) as pool:
        assert list(pool.map(lambda job: create(qv, *job), jobs)) == expected


def test_archive_entries_are_deflated_and_dated_1980(qv):
    import zipfile

    with zipfile.ZipFile(io.BytesIO(create(qv, DOCX_MD, "docx"))) as archive:
        for info in archive.infolist():
            assert info.compress_type == zipfile.ZIP_DEFLATED
            assert info.date_time == (1980, 1, 1, 0, 0, 0)


# ---------------------------------------------------------------------- DOCX


def test_docx_reads_back_in_python_docx(qv):
    package = create(qv, DOCX_MD, "docx")
    document = docx.Document(io.BytesIO(package))
    texts = [p.text for p in document.paragraphs]
    assert texts[:3] == ["Intro & <more>", "See docs and ", "Sales"]
    assert "Header text" not in texts  # only the body section is written
    table = document.tables[0]
    assert [[c.text for c in row.cells] for row in table.rows] == [
        ["Name", "Qty"], ["Pens", "3"], ["site", "a\nb"], ["wide", "row", "extra"]]
    links = [(h.text, h.address) for p in document.paragraphs for h in p.hyperlinks]
    assert links == [("docs", "guide.md"), ("", "https://example.org/a?b=1&c=2")]
    comments = [(c.author, c.text) for c in document.comments]
    assert comments == [("Ann", 'Check "this"'), ("", "Second")]


def test_docx_relationship_ids_follow_writing_order(qv):
    all_parts = parts(create(qv, DOCX_MD, "docx"))
    assert list(all_parts) == ["word/document.xml", "word/comments.xml", "word/_rels/document.xml.rels",
                               "[Content_Types].xml", "_rels/.rels"]
    rels = relationships(all_parts, "word/document.xml")
    assert [(r[0], r[1], r[3]) for r in rels] == [
        ("rId1", "hyperlink", "External"), ("rId2", "hyperlink", "External"),
        ("rId3", "hyperlink", "External"), ("rId4", "comments", None)]
    assert rels[2][2] == "#top"


def test_docx_minimal_package_without_sections(qv):
    all_parts = parts(create(qv, XLSX_MD, "docx"))
    assert list(all_parts) == ["word/document.xml", "[Content_Types].xml", "_rels/.rels"]
    assert b"<w:body><w:p/><w:sectPr/></w:body>" in all_parts["word/document.xml"]


def test_docx_body_section_chosen_by_exact_name(qv):
    md = "## Section: Body\n\nfirst\n\n## Section: notes\n\nsecond\n"
    document = docx.Document(io.BytesIO(create(qv, md, "docx")))
    assert [p.text for p in document.paragraphs] == ["first"]


def test_docx_comment_ids_are_numeric(qv):
    # Word refuses non-numeric ids: distinct numeric ids (as DOCX sources
    # give them) and the reader's "c7" form keep their numbers; any other
    # set of ids is renumbered in order.
    xml = parts(create(qv, DOCX_MD, "docx"))["word/comments.xml"].decode()
    assert re.findall(r'w:id="([^"]*)"', xml) == ["1", "2"]
    for comments, expected in [("[^7|A]: x\n[^3|B]: y", ["7", "3"]), ("[^c7|A]: x\n[^3|B]: y", ["7", "3"]),
                               ("[^c1|A]: x\n[^1|B]: y", ["0", "1"]), ("[^a|A]: x\n[^3|B]: y", ["0", "1"])]:
        md = f"## Section: body\n\ntext\n\n### Comments\n{comments}\n"
        xml = parts(create(qv, md, "docx"))["word/document.xml"].decode()
        assert re.findall(r'commentRangeStart w:id="([^"]*)"', xml) == expected


def test_docx_tables_without_columns_still_open(qv):
    md = ("<!-- quorvane: kind=docx first_row_as_header=false -->\n\n## Section: body\n\n"
          "### Lonely caption\nafter\n")
    package = create(qv, md, "docx")
    check_package(package)
    document = docx.Document(io.BytesIO(package))
    assert [p.text for p in document.paragraphs] == ["Lonely caption", "after"]
    assert len(document.tables[0].rows) == 1


# ---------------------------------------------------------------------- XLSX


def test_xlsx_reads_back_in_openpyxl(qv):
    workbook = openpyxl.load_workbook(io.BytesIO(create(qv, XLSX_MD, "xlsx")))
    assert workbook.sheetnames == ["Data", "Other"]
    sheet = workbook["Data"]
    assert [[c.value for c in row] for row in sheet.iter_rows(min_row=1, max_row=4, max_col=4)] == [
        ["Name", "Qty", "Price", None],
        ["pen", 3, "=B2/6", None],
        ["007", "-01", 1000, None],
        ["a\nb", 7, 0.5, None],
    ]
    # One empty row between the two tables; the formula for B5, which no
    # table cell takes, keeps its cell there.
    assert [c.value for c in sheet[5]][:2] == [None, "=SUM(B2:B4)"]
    assert [c.value for c in sheet[6]][:2] == ["second", "table"]
    assert workbook["Other"]["A1"].value == "pen"


def test_xlsx_shares_strings_across_sheets_and_keeps_number_text(qv):
    all_parts = parts(create(qv, XLSX_MD, "xlsx"))
    strings = re.findall(r"<si><t>([^<]*)</t></si>", all_parts["xl/sharedStrings.xml"].decode())
    assert strings.count("pen") == 1
    data = all_parts["xl/worksheets/sheet1.xml"].decode()
    assert '<c r="C3"><v>1e3</v></c>' in data and '<c r="B4"><v>+007</v></c>' in data
    assert '<c r="C2"><f>B2/6</f><v>0.5</v></c>' in data
    rels = relationships(all_parts, "xl/workbook.xml")
    assert [(r[0], r[1], r[2]) for r in rels] == [
        ("rId1", "worksheet", "worksheets/sheet1.xml"), ("rId2", "worksheet", "worksheets/sheet2.xml"),
        ("rId3", "sharedStrings", "sharedStrings.xml")]


def test_xlsx_formula_cells_take_number_or_text_form(qv):
    md = "## Sheet: S\n\n| a | 3 |\n| total | x |\n\nB1=`=1+2`\nA2=`=UPPER(\"total\")`\nA2=`==A1`\nb2=`=0`\n"
    data = parts(create(qv, md, "xlsx"))["xl/worksheets/sheet1.xml"].decode()
    assert '<c r="B1"><f>1+2</f><v>3</v></c>' in data
    assert '<c r="A2" t="str"><f>=A1</f><v>total</v></c>' in data  # the later formula wins
    assert '<c r="B2" t="s">' in data  # lower-case reference matches no cell
    assert "<f>0</f>" not in data  # and names none of its own


def test_xlsx_formulas_outside_the_tables_keep_their_cells(qv):
    # A sheet whose cells began at row 4 is written from row 1: its formulas
    # name cells below and right of the tables, and each gets a cell of its own,
    # rows and cells in order.
    md = ("## Sheet: S\n\n| a | b |\n| --- | --- |\n| 1 | 2 |\n\n"
          "D1=`=A1`\nC2=`=B2*2`\nB2=`=A2`\nE9=`=\"x\" & \"y\"`\nA7=`=1`\nA1048577=`=2`\nXFE1=`=3`\n")
    package = create(qv, md, "xlsx")
    check_package(package)
    data = parts(package)["xl/worksheets/sheet1.xml"].decode()
    assert re.findall(r'<row r="(\d+)">', data) == ["1", "2", "7", "9"]
    assert re.findall(r'<c r="([A-Z]+\d+)"', data) == ["A1", "B1", "D1", "A2", "B2", "C2", "A7", "E9"]
    sheet = openpyxl.load_workbook(io.BytesIO(package))["S"]
    assert [sheet[ref].value for ref in ("D1", "B2", "C2", "E9", "A7")] == [
        "=A1", "=A2", "=B2*2", '="x" & "y"', "=1"]


def test_xlsx_without_sheets_gets_one_empty_sheet(qv):
    # Spreadsheet applications refuse a workbook without worksheets.
    all_parts = parts(create(qv, DOCX_MD, "xlsx"))
    assert b"<sheetData></sheetData>" in all_parts["xl/worksheets/sheet1.xml"]
    assert b'count="0" uniqueCount="0"></sst>' in all_parts["xl/sharedStrings.xml"]
    assert [r[:3] for r in relationships(all_parts, "xl/workbook.xml")] == [
        ("rId1", "worksheet", "worksheets/sheet1.xml"), ("rId2", "sharedStrings", "sharedStrings.xml")]
    assert openpyxl.load_workbook(io.BytesIO(create(qv, DOCX_MD, "xlsx"))).sheetnames == ["Sheet1"]


@pytest.mark.parametrize("text, number", [
    ("0", True), ("7", True), ("-0.5", True), ("0.25", True), ("1e3", True), (".5", True), ("5.", True),
    ("+007", True), ("-0", True), ("1E-5", True),
    ("007", False), ("-01", False), ("00.5", False), ("0e5", False), ("1,5", False), ("1e", False),
    (".", False), ("+-1", False), ("0x10", False), ("1 2", False), ("١", False),
])
def test_xlsx_number_test(qv, text, number):
    data = parts(create(qv, f"## Sheet: S\n\n| {text} |\n", "xlsx"))["xl/worksheets/sheet1.xml"].decode()
    cell = re.search(r'<c r="A1"[^>]*>.*?</c>', data).group(0)
    assert cell == (f'<c r="A1"><v>{text}</v></c>' if number else '<c r="A1" t="s"><v>0</v></c>')


def test_xlsx_column_letters(qv):
    row = "| " + " | ".join(str(i) for i in range(1, 704)) + " |"
    data = parts(create(qv, f"## Sheet: S\n\n{row}\n", "xlsx"))["xl/worksheets/sheet1.xml"].decode()
    refs = re.findall(r'<c r="([A-Z]+)1">', data)
    assert [refs[i] for i in (0, 25, 26, 27, 701, 702)] == ["A", "Z", "AA", "AB", "ZZ", "AAA"]


@pytest.mark.parametrize("text", ["nan", "NaN", "inf", "-Infinity", "1e999", "-1e400", "1e-400", "2e-324", "-3E-330"])
def test_xlsx_non_finite_numbers_are_written_as_text(qv, text):
    md = f"## Sheet: S\n\n| {text} | 1 |\n"
    workbook = openpyxl.load_workbook(io.BytesIO(create(qv, md, "xlsx")))
    assert workbook["S"]["A1"].value == text
    assert workbook["S"]["B1"].value == 1


def test_xlsx_sheet_names_are_made_valid(qv):
    names = ["a/b:c", "", "Data", "DATA", "x" * 40, "'quoted'", "Sheet2"]
    md = "".join(f"## Sheet: {name}\n\n| v |\n\n" for name in names)
    workbook = openpyxl.load_workbook(io.BytesIO(create(qv, md, "xlsx")))
    assert workbook.sheetnames == ["a_b_c", "Sheet2", "Data", "DATA (2)", "x" * 31, "_quoted_", "Sheet2 (2)"]


# ---------------------------------------------------------------------- PPTX


def slide_texts(slide):
    return [shape.text_frame.text for shape in slide.shapes if shape.has_text_frame]


def test_pptx_reads_back_in_python_pptx(qv):
    presentation = pptx.Presentation(io.BytesIO(create(qv, PPTX_MD, "pptx")))
    slides = list(presentation.slides)
    assert len(slides) == 3
    assert slides[0].shapes.title.text == "Plan"
    assert slide_texts(slides[0]) == ["Plan", "Step 1 with link\nName | Qty\nPens | 3\n---"]
    assert slides[0].has_notes_slide
    assert slides[0].notes_slide.notes_text_frame.text == "Say hi notes link"
    assert slide_texts(slides[1]) == ["End "]  # an autolink has no display text
    assert slide_texts(slides[2]) == ["Empty"]
    addresses = [run.hyperlink.address for shape in slides[0].shapes if shape.has_text_frame
                 for p in shape.text_frame.paragraphs for run in p.runs if run.hyperlink.address]
    assert addresses == ["https://example.org/one"]


def test_pptx_ids_and_relationships(qv):
    all_parts = parts(create(qv, PPTX_MD, "pptx"))
    presentation = all_parts["ppt/presentation.xml"].decode()
    assert re.findall(r'<p:sldId id="(\d+)" r:id="(rId\d+)"/>', presentation) == [
        ("256", "rId2"), ("257", "rId3"), ("258", "rId4")]
    slide1 = relationships(all_parts, "ppt/slides/slide1.xml")
    assert [(r[0], r[1]) for r in slide1] == [("rId1", "slideLayout"), ("rId3", "notesSlide"), ("rId2", "hyperlink")]
    slide2 = relationships(all_parts, "ppt/slides/slide2.xml")
    assert [(r[0], r[1], r[2]) for r in slide2] == [
        ("rId1", "slideLayout", "../slideLayouts/slideLayout1.xml"), ("rId2", "hyperlink", "https://example.org/two")]
    notes = relationships(all_parts, "ppt/notesSlides/notesSlide1.xml")
    assert [(r[0], r[1]) for r in notes] == [("rId1", "hyperlink"), ("rId2", "notesMaster"), ("rId3", "slide")]
    assert "ppt/notesSlides/notesSlide2.xml" not in all_parts
    assert "ppt/theme/theme1.xml" in all_parts


def test_pptx_without_slides_has_no_notes_master(qv):
    all_parts = parts(create(qv, DOCX_MD, "pptx"))
    assert "<p:sldIdLst></p:sldIdLst>" in all_parts["ppt/presentation.xml"].decode()
    assert not any(name.startswith("ppt/notesMasters/") for name in all_parts)
    assert len(pptx.Presentation(io.BytesIO(create(qv, DOCX_MD, "pptx"))).slides) == 0


def test_pptx_title_paragraph_and_content_shape_ids(qv):
    md = "## Slide 4 - Intro\n\n  Intro \nIntro\n\n## Slide 5\n\nonly\n\n## Slide 6 - T\n\nT\n"
    all_parts = parts(create(qv, md, "pptx"))
    slide1 = all_parts["ppt/slides/slide1.xml"].decode()
    assert re.findall(r'<p:cNvPr id="(\d+)" name="([^"]*)"/>', slide1) == [("1", ""), ("2", "Title 2"), ("3", "Content 3")]
    assert slide1.count("<a:t>Intro</a:t>") == 2  # the title and the second paragraph only
    slide2 = all_parts["ppt/slides/slide2.xml"].decode()
    assert 'name="Content 2"' in slide2
    assert "Content" not in all_parts["ppt/slides/slide3.xml"].decode()


def test_pptx_paragraph_repeating_title_with_a_link_is_kept(qv):
    # Leaving it out would lose the link's target: the title has none.
    md = "## Slide 1 - See the site\n\nSee [the site](https://example.org)\n"
    slide = pptx.Presentation(io.BytesIO(create(qv, md, "pptx"))).slides[0]
    addresses = [run.hyperlink.address for shape in slide.shapes if shape.has_text_frame
                 for p in shape.text_frame.paragraphs for run in p.runs]
    assert addresses == [None, None, "https://example.org"]


# ---------------------------------------------------------- hostile content


@pytest.mark.parametrize("fmt", ["docx", "xlsx", "pptx"])
def test_control_characters_are_dropped_and_packages_open(qv, fmt):
    package = create(qv, HOSTILE_SAMPLES[fmt], fmt)
    check_package(package)
    if fmt == "docx":
        document = docx.Document(io.BytesIO(package))
        assert document.paragraphs[0].text.startswith("abcd")
    elif fmt == "xlsx":
        workbook = openpyxl.load_workbook(io.BytesIO(package))
        assert workbook.sheetnames == ["abcd", "a_b_", "A_B_ (2)", "Sheet4"]
        assert [c.value for c in workbook["abcd"][1]] == ["=abcd", 1, "nan", "inf", "1e999"]
    else:
        presentation = pptx.Presentation(io.BytesIO(package))
        assert presentation.slides[0].shapes.title.text == "abcd"


# ------------------------------------------------------- foreign Markdown


FOREIGN_MARKDOWN = sorted(CORPUS.glob("*/groundtruth/*.md"))
FOREIGN_HEADINGS = {"docx": "## Section: ", "xlsx": "## Sheet: ", "pptx": "## Slide 1 - ", "pdf": "## Page: 1\n"}


@pytest.mark.parametrize("kind", ["docx", "xlsx", "pptx", "pdf"])
def test_foreign_markdown_gives_well_formed_packages(qv, corpus, kind):
    # Markdown of other tools read as each kind: lines of unknown forms are
    # paragraphs or dropped, and every package stays well-formed.
    assert FOREIGN_MARKDOWN
    for path in FOREIGN_MARKDOWN:
        text = re.sub(r"(?m)^#{1,6} ", FOREIGN_HEADINGS[kind], path.read_text(encoding="utf-8", errors="replace"))
        markdown = f"<!-- quorvane: kind={kind} -->\n" + text
        for fmt in ("docx", "xlsx", "pptx"):
            check_package(create(qv, markdown, fmt))
