"""Every DOCX and PPTX of the shared corpus converts, and every paragraph text
that python-docx or python-pptx reads from it appears in our IR, in the same
order within its section or slide."""
import io
import json
import re
import zipfile

import pytest
from conftest import corpus_files

import docx.oxml
from docx.oxml.ns import qn
from docx.text.paragraph import Paragraph
from docx.text.run import Run

import pptx as python_pptx
from pptx.enum.shapes import PP_PLACEHOLDER
from pptx.shapes.group import GroupShape

# Whitespace differs between readers (breaks, tabs, "\v" for line breaks), and
# so do hyphens (python-docx writes the non-breaking hyphen as "-").
_IGNORED = re.compile(r"[\s\-\u00ad]+")


def normalize(text):
    return _IGNORED.sub("", text)


def inline_text(inline):
    return inline["Text"] if "Text" in inline else inline["Link"]["display"]


def paragraph_texts(blocks):
    """Paragraph texts of blocks in document order, table cells row by row."""
    for block in blocks:
        if "Paragraph" in block:
            yield "".join(inline_text(i) for i in block["Paragraph"]["inlines"])
        elif "Table" in block:
            for row in block["Table"]["rows"]:
                for cell in row:
                    for p in cell["content"]:
                        yield "".join(inline_text(i) for i in p["inlines"])


def assert_in_order(pieces, ours, where):
    """Each expected piece is found in our text after the previous one."""
    position = 0
    for piece in pieces:
        wanted = normalize(piece)
        if not wanted:
            continue
        found = ours.find(wanted, position)
        assert found >= 0, f"{where}: {piece!r} not found in order (at {position} of {len(ours)})"
        position = found + len(wanted)


def ir_of(qv, path, kind):
    text = qv.extract_ir_json(path.read_bytes(), format=kind)
    ir = json.loads(text)
    assert ir["kind"] == kind.capitalize()
    return ir


# --- DOCX ---------------------------------------------------------------------


def story_parts(archive):
    """Story part name -> our section name, in our section order."""
    names = archive.namelist()
    parts = [("word/document.xml", "body")]
    for prefix in ("word/header", "word/footer"):
        parts += [(n, n.rsplit("/", 1)[-1][:-4]) for n in sorted(names) if n.startswith(prefix) and n.endswith(".xml")]
    parts += [("word/footnotes.xml", "footnotes"), ("word/endnotes.xml", "endnotes")]
    return [(part, name) for part, name in parts if part in names]


def is_direct_run(run, paragraph):
    parent = run.getparent()
    return parent is paragraph or (parent.tag == qn("w:hyperlink") and parent.getparent() is paragraph)


def reads_contiguously(paragraph):
    """True when python-docx's paragraph text is all its text, in one piece:
    no nested paragraph (text box) and no text outside its direct runs."""
    if any(True for _ in paragraph.iter(qn("w:p")) if _ is not paragraph):
        return False
    texts = (e for e in paragraph.iter() if isinstance(e.tag, str) and e.tag.endswith("}t"))
    return all(t.tag == qn("w:t") and t.getparent().tag == qn("w:r") and is_direct_run(t.getparent(), paragraph)
               for t in texts)


def python_docx_pieces(part_xml):
    """The texts python-docx reads from a story part, in document order: a
    whole paragraph where its text is contiguous, otherwise run by run."""
    root = docx.oxml.parse_xml(part_xml)
    contiguous = set()
    pieces = []
    for element in root.iter(qn("w:p"), qn("w:r")):
        if element.tag == qn("w:p"):
            if reads_contiguously(element):
                contiguous.add(element)
                pieces.append(Paragraph(element, None).text)
            continue
        paragraph = element.getparent()
        if paragraph.tag == qn("w:hyperlink"):
            paragraph = paragraph.getparent()
        if paragraph.tag == qn("w:p") and paragraph not in contiguous and is_direct_run(element, paragraph):
            pieces.append(Run(element, None).text)
    return pieces


def our_section_text(section):
    text = "".join(paragraph_texts(section["blocks"]))
    for comment in section["comments"]:
        text = text.replace("[^" + comment["id"] + "]", "")
    return normalize(text)


@pytest.mark.parametrize("path", corpus_files("docx"), ids=lambda p: p.name)
def test_docx_corpus_texts_appear_in_order(qv, path):
    ir = ir_of(qv, path, "docx")
    sections = {s["name"]: s for s in ir["sections"]}
    with zipfile.ZipFile(path) as archive:
        parts = story_parts(archive)
        assert [name for _, name in parts] == [s["name"] for s in ir["sections"]]
        for part, name in parts:
            pieces = python_docx_pieces(archive.read(part))
            assert_in_order(pieces, our_section_text(sections[name]), f"{path.name}:{name}")


# --- PPTX ---------------------------------------------------------------------


def shape_pieces(shapes):
    for shape in shapes:
        if isinstance(shape, GroupShape):
            yield from shape_pieces(shape.shapes)
        elif shape.has_text_frame:
            yield from (p.text for p in shape.text_frame.paragraphs)
        elif getattr(shape, "has_table", False) and shape.has_table:
            for row in shape.table.rows:
                for cell in row.cells:
                    yield from (p.text for p in cell.text_frame.paragraphs)


def python_pptx_title(slide):
    for shape in slide.shapes:
        if not shape.is_placeholder or not shape.has_text_frame:
            continue
        if shape.placeholder_format.type in (PP_PLACEHOLDER.TITLE, PP_PLACEHOLDER.CENTER_TITLE):
            for p in shape.text_frame.paragraphs:
                if p.text.strip():
                    return p.text
            return None
    return None


@pytest.mark.parametrize("path", corpus_files("pptx"), ids=lambda p: p.name)
def test_pptx_corpus_texts_appear_in_order(qv, path):
    ir = ir_of(qv, path, "pptx")
    try:
        deck = python_pptx.Presentation(io.BytesIO(path.read_bytes()))
    except ValueError as error:  # a slide show (.ppsx content type), which python-pptx refuses
        pytest.skip(f"python-pptx cannot open it: {error}")
    slides = list(deck.slides)
    assert len(slides) == len(ir["slides"])
    for index, (slide, ours) in enumerate(zip(slides, ir["slides"]), start=1):
        where = f"{path.name}: slide {index}"
        assert ours["number"] == index
        assert_in_order(shape_pieces(slide.shapes), normalize("".join(paragraph_texts(ours["blocks"]))), where)
        title = python_pptx_title(slide)
        if title is not None:
            assert ours["title"] is not None and normalize(ours["title"]) == normalize(title), where
        notes = ours["notes"] or []
        assert notes != [] or ours["notes"] is None
        if slide.has_notes_slide:
            our_notes = normalize("".join(paragraph_texts({"Paragraph": p} for p in notes)))
            assert_in_order(shape_pieces(slide.notes_slide.shapes), our_notes, where + " notes")
        else:
            assert ours["notes"] is None


def test_parallel_calls_give_the_sequential_results(qv, corpus):
    from concurrent.futures import ThreadPoolExecutor

    jobs = [(p.read_bytes(), kind) for kind in ("docx", "pptx") for p in corpus_files(kind)]
    sequential = [qv.extract_ir_json(data, format=kind) for data, kind in jobs]
    with ThreadPoolExecutor(max_workers=4) as pool:
        parallel = list(pool.map(lambda job: qv.extract_ir_json(job[0], format=job[1]), jobs * 2))
    assert parallel == sequential * 2
