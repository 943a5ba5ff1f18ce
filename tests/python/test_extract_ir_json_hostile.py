"""Hostile and damaged DOCX and PPTX input: every call returns JSON or raises
ValueError, within bounds of time and memory."""
import io
import json
import random
import zipfile

import pytest
from conftest import corpus_files

from fixtures.ooxml_packages import HYPERLINK, a_p, a_r, docx, p_shape, p_slide, pptx, rels, w_p, w_r


def convert(qv, data, kind):
    """The IR, or None when the call failed cleanly."""
    try:
        return json.loads(qv.extract_ir_json(data, format=kind))
    except ValueError as error:
        assert str(error).split(":", 1)[0] in {"ZIP error", "IO error", "XML parse error", "Missing required part"}
        return None


@pytest.mark.parametrize("kind", ["docx", "pptx"])
def test_deep_nesting_is_walked_without_recursion(qv, kind):
    depth = 50_000
    if kind == "docx":
        data = docx("<w:sdt>" * depth + w_p("deep") + "</w:sdt>" * depth)
        assert json.loads(qv.extract_ir_json(data, format=kind))["sections"][0]["blocks"][0]["Paragraph"]
    else:
        data = pptx(p_slide("<p:grpSp>" * depth + p_shape(a_p("deep")) + "</p:grpSp>" * depth))
        assert json.loads(qv.extract_ir_json(data, format=kind))["slides"][0]["title"] == "deep"
    # Past the tokenizer's depth bound the part is refused cleanly.
    deeper = 100_000
    if kind == "docx":
        data = docx("<w:sdt>" * deeper + "</w:sdt>" * deeper)
    else:
        data = pptx(p_slide("<p:grpSp>" * deeper + "</p:grpSp>" * deeper))
    with pytest.raises(ValueError, match="^XML parse error: "):
        qv.extract_ir_json(data, format=kind)


BIG_TARGET = "http://x.example/" + "a" * 1_000_000


@pytest.mark.parametrize("kind", ["docx", "pptx"])
def test_one_long_link_target_referenced_many_times_is_bounded(qv, kind):
    # 300 references to a 1 MB target would copy 300 MB into the document.
    if kind == "docx":
        data = docx("<w:p>" + '<w:hyperlink r:id="rId1"/>' * 300 + "</w:p>",
                    document_rels=rels(("rId1", HYPERLINK, BIG_TARGET, "External")))
    else:
        run = '<a:r><a:rPr><a:hlinkClick r:id="rId1"/></a:rPr><a:t>x</a:t></a:r>'
        data = pptx({"xml": p_slide(p_shape("<a:p>" + run * 300 + "</a:p>")),
                     "rels": [("rId1", HYPERLINK, BIG_TARGET, "External")]})
    with pytest.raises(ValueError, match=r"^XML parse error: document too large"):
        qv.extract_ir_json(data, format=kind)
    # A few references are fine.
    if kind == "docx":
        data = docx("<w:p>" + '<w:hyperlink r:id="rId1"/>' * 3 + "</w:p>",
                    document_rels=rels(("rId1", HYPERLINK, BIG_TARGET, "External")))
        assert len(json.loads(qv.extract_ir_json(data, format=kind))["sections"][0]["blocks"][0]["Paragraph"]["inlines"]) == 3


def damaged_copies(path, rng, count):
    """Copies of a package whose XML parts are cut short or have bytes changed."""
    with zipfile.ZipFile(path) as archive:
        parts = {info.filename: archive.read(info) for info in archive.infolist()}
    xml_names = [n for n in parts if n.endswith(".xml") or n.endswith(".rels")]
    for _ in range(count):
        damaged = dict(parts)
        name = rng.choice(xml_names)
        data = bytearray(damaged[name])
        if data and rng.random() < 0.5:
            del data[rng.randrange(len(data)):]
        else:
            for _ in range(rng.randint(1, 8)):
                if data:
                    data[rng.randrange(len(data))] = rng.choice(b"<>&/\"'=x\x00\xff;#")
        damaged[name] = bytes(data)
        buffer = io.BytesIO()
        with zipfile.ZipFile(buffer, "w", zipfile.ZIP_DEFLATED) as out:
            for part_name, part_data in damaged.items():
                out.writestr(part_name, part_data)
        yield buffer.getvalue()


@pytest.mark.parametrize("kind", ["docx", "pptx"])
def test_damaged_corpus_packages_fail_cleanly(qv, corpus, kind):
    rng = random.Random(20261216)
    for path in sorted(corpus_files(kind), key=lambda p: p.stat().st_size)[:10]:
        for data in damaged_copies(path, rng, 8):
            convert(qv, data, kind)
        # The archive itself cut short.
        raw = path.read_bytes()
        for cut in (len(raw) // 3, len(raw) - 30):
            convert(qv, raw[:cut], kind)
