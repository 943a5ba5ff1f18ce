"""Writes seed inputs of the fuzz targets into a folder:

    python3 fuzz/make_seeds.py TARGET OUT_DIR           # the working set
    python3 fuzz/make_seeds.py --small TARGET OUT_DIR   # a few small seeds

The small form is what is committed under fuzz/seeds/<target>/: it is made
from the project's own material only (the tests' Markdown samples, the
packages the module writes from them, a few hand-written CSV texts), and
needs the module on PYTHONPATH. scripts/fuzz.sh adds the working set, made
from the corpus when it is there. Package targets get each corpus package as text
parts ("@@@ <name>" lines, see fuzz/package_input.hpp), binary parts left
out; Markdown targets get the Markdown samples of the tests (and, with the
module on PYTHONPATH, its Markdown of corpus files); the CSV target the
corpus's CSV files; the patch-JSON target a few patch documents. The corpus
is QUORVANE_CORPUS (default ../shared/corpus beside the repository).
"""
import io
import json
import os
import pathlib
import sys
import zipfile

ROOT = pathlib.Path(__file__).resolve().parents[1]
CORPUS = pathlib.Path(os.environ.get("QUORVANE_CORPUS", ROOT.parent / "shared" / "corpus"))
sys.path.insert(0, str(ROOT / "tests"))

TEXT_SUFFIXES = (".xml", ".rels", ".vml")


class Limits:
    def __init__(self, small):
        self.small = small  # own material only, no corpus
        self.part = 48 * 1024
        self.seed = 200 * 1024
        self.text_seed = 16 * 1024


def corpus(kind, limits):
    folder = CORPUS / kind
    if limits.small or not folder.is_dir():
        return []
    return sorted(p for p in folder.iterdir() if p.is_file() and not p.name.startswith("."))


def own_packages(kind):
    """Packages the module writes from the tests' Markdown samples."""
    import _quorvane
    from fixtures import markdown_samples

    for label, samples in (("sample", markdown_samples.SAMPLES), ("hostile", markdown_samples.HOSTILE_SAMPLES)):
        yield f"own-{label}-{kind}", _quorvane.create_document_from_markdown(samples[kind], kind)


def parts_seed(source, limits):
    """The package's text parts as one fuzz input, or None when it is no ZIP."""
    try:
        archive = zipfile.ZipFile(io.BytesIO(source) if isinstance(source, bytes) else source)
    except zipfile.BadZipFile:
        return None
    pieces = []
    with archive:
        for name in archive.namelist():
            if not name.endswith(TEXT_SUFFIXES):
                continue
            data = archive.read(name)[: limits.part]
            pieces.append(b"@@@ " + name.encode() + b"\n" + data)
    return b"\n".join(pieces)[: limits.seed]


def package_seeds(kinds, limits):
    for kind in kinds:
        if limits.small:
            for name, package in own_packages(kind):
                yield name, parts_seed(package, limits)
        for path in corpus(kind, limits):
            seed = parts_seed(path, limits)
            if seed:
                yield path.stem, seed


def markdown_seeds(limits):
    """The tests' Markdown samples, and when the module is importable the
    Markdown it writes for the smaller corpus files, in both profiles."""
    from fixtures import markdown_samples

    yield from ((f"{kind}", text.encode()) for kind, text in markdown_samples.SAMPLES.items())
    yield from ((f"hostile_{kind}", text.encode()) for kind, text in markdown_samples.HOSTILE_SAMPLES.items())
    if limits.small:
        return
    try:
        import _quorvane
    except ImportError:
        return
    for kind in ("docx", "pptx", "xlsx", "csv"):
        for path in corpus(kind, limits):
            if path.stat().st_size > 100_000 or path.suffix != "." + kind:
                continue
            for style in ("compact", "human"):
                try:
                    text = _quorvane.markdown_from_bytes(path.read_bytes(), format=kind, markdown_style=style)
                except ValueError:
                    continue
                yield f"{path.stem}_{style}", text.encode()[: limits.text_seed]


CSV_TEXTS = {
    "quoted": b'name,note\r\n"Doe, J","said ""hi""\nthen left"\r\n=SUM(A1),\r\n',
    "ragged-semicolon": b"a;b;c\n1;2\n;;;;\n\xef\xbb\xbfx;y\n",
    "unicode": "col\u00e9,\u65e5\u672c\n\u00fc,|pipe|\n".encode(),
}


def csv_seeds(limits):
    if limits.small:
        yield from CSV_TEXTS.items()
    for path in corpus("csv", limits):
        yield path.stem, path.read_bytes()[: limits.text_seed]


PATCHES = [
    {"set_core_title": "New title", "replace_body_title": {"from": "a", "to": "b"}},
    {"scoped_replacements": [{"scope": "all_text", "replace": {"from": "the", "to": "THE", "mode": "first",
                                                               "match_policy": "whole_word_case_insensitive",
                                                               "preserve_formatting": True}}]},
    {"rename_sheets": [{"from": "Sheet1", "to": "Data 1", "update_references": False}],
     "scoped_replacements": [{"scope": "cell_text", "replace": {"from": "x", "to": "y"}}]},
    {"edits": [{"part": "word/document.xml", "from": "<w:t>", "to": "<w:t xml:space=\"preserve\">"}],
     "core_title": None},
    [None, [["body", ["a", "b", "all", "exact", False]]]],
]


def patch_json_seeds(limits):
    for index, patch in enumerate(PATCHES):
        yield f"patch_{index}", json.dumps(patch, indent=index % 2).encode()


# A number format code, a zero byte, then the worksheet part.
WORKSHEETS = {
    "date": b'yyyy-mm-dd hh:mm:ss\0<worksheet><sheetData><row r="1"><c r="A1" s="1"><v>45292.75</v></c>'
    b'<c r="B1" t="s"><v>0</v></c></row></sheetData></worksheet>',
    "currency": b'[$\xe2\x82\xac-407] #,##0.00;[Red]-#,##0.00\0<worksheet><sheetData><row r="2">'
    b'<c r="C2" s="1"><v>-1234.5</v></c><c r="D2" t="inlineStr"><is><t>x</t></is></c>'
    b'<c r="E2"><f>SUM(C2:C2)</f><v>1</v></c></row></sheetData></worksheet>',
    "sparse": b'0.00%\0<worksheet><sheetData><row r="9"><c r="Z9" s="3"><v>0.5</v></c></row>'
    b'<row r="3"><c r="B3" t="b"><v>1</v></c><c r="A3" t="e"><v>#N/A</v></c></row></sheetData></worksheet>',
}


def worksheet_seeds(limits):
    yield from WORKSHEETS.items()


def zip_seeds(limits):
    """Tiny archives of each shape, so that the fuzzer reaches the record
    parsing fast, and the smallest real packages."""
    shapes = {
        "stored": dict(compression=zipfile.ZIP_STORED),
        "deflated": dict(compression=zipfile.ZIP_DEFLATED),
        "zip64": dict(compression=zipfile.ZIP_DEFLATED, force_zip64=True),
    }
    for label, options in shapes.items():
        buffer = io.BytesIO()
        force = options.pop("force_zip64", False)
        with zipfile.ZipFile(buffer, "w", **options) as archive:
            archive.writestr("[Content_Types].xml", '<Types><Default Extension="xml" ContentType="a"/></Types>')
            with archive.open("word/document.xml", "w", force_zip64=force) as entry:
                entry.write(b"<w:document><w:t>x</w:t></w:document>")
            archive.writestr("word/_rels/document.xml.rels",
                             '<Relationships><Relationship Id="r" Target="../a.xml"/></Relationships>')
        yield f"tiny-{label}", buffer.getvalue()
    for kind in ("docx", "xlsx", "pptx"):
        if limits.small:
            yield from own_packages(kind)
        for path in corpus(kind, limits):
            if path.stat().st_size <= 64 * 1024:
                yield path.stem, path.read_bytes()


def tiny_pdf(pages, extra_objects=()):
    """A small PDF: each page a (content, resources) pair; extra objects are
    appended after the pages and may be referenced from them by number."""
    objects = ["<< /Type /Catalog /Pages 2 0 R >>", None]
    kids = []
    for content, resources in pages:
        page_number = len(objects) + 1
        kids.append(f"{page_number} 0 R")
        objects.append(f"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents {page_number + 1} 0 R "
                       f"/Resources << {resources} >> >>")
        objects.append(f"<< /Length {len(content)} >>\nstream\n{content}\nendstream")
    objects[1] = f"<< /Type /Pages /Kids [{' '.join(kids)}] /Count {len(pages)} >>"
    objects.extend(extra_objects)
    out = b"%PDF-1.7\n"
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += f"{number} 0 obj\n{body}\nendobj\n".encode("latin-1")
    xref = len(out)
    out += f"xref\n0 {len(objects) + 1}\n0000000000 65535 f \n".encode()
    out += b"".join(f"{offset:010d} 00000 n \n".encode() for offset in offsets)
    out += f"trailer\n<< /Size {len(objects) + 1} /Root 1 0 R >>\nstartxref\n{xref}\n%%EOF\n".encode()
    return out


def pdf_seeds(limits):
    """Small hand-made PDFs of each kind the detector looks at, and the
    corpus PDFs that fit the fuzzer's input size."""
    text = "BT /F1 12 Tf 72 720 Td (Hello, world) Tj [(A) 120 <42>] TJ ET 0 0 m 10 10 l S 0 0 5 5 re f*"
    yield "text", tiny_pdf([(text, "/Font << /F1 5 0 R >>")],
                           ["<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"])
    yield "scan", tiny_pdf([("q 612 0 0 792 0 0 cm /Im0 Do Q", "/XObject << /Im0 5 0 R >>")],
                           ["<< /Type /XObject /Subtype /Image /Width 2000 /Height 3000 /ColorSpace /DeviceGray "
                            "/BitsPerComponent 1 /Length 1 >>\nstream\nx\nendstream"])
    yield "form-type0", tiny_pdf(
        [("/Fm0 Do /F0 9 Tf <0001> Tj", "/XObject << /Fm0 5 0 R >> /Font << /F0 6 0 R >>")],
        ["<< /Type /XObject /Subtype /Form /BBox [0 0 10 10] /Length 9 >>\nstream\n(form) Tj\nendstream",
         "<< /Type /Font /Subtype /Type0 /Encoding /Identity-H /DescendantFonts [7 0 R] >>",
         "<< /Type /Font /Subtype /CIDFontType2 /W [1 [500] 100 110 500] /FontDescriptor 8 0 R >>",
         "<< /Type /FontDescriptor /FontName /X >>"])
    yield "tagged-bare-types", tiny_pdf([(text, "")], ["<< /Type /StructTreeRoot /K 6 0 R >>",
                                                      "<< /Type /StructElem /S P /K 0 >>"])
    for path in corpus("pdf", limits):
        if path.stat().st_size <= 256 * 1024:
            yield path.stem, path.read_bytes()


def object_stream_seeds(limits):
    """Small PDFs whose page tree, fonts and structure elements sit in object
    streams (one of them tagged), and the corpus PDFs that fit."""
    from fixtures.pdf_builder import build_pdf_with_object_stream
    content = b"BT /F1 12 Tf 72 720 Td (Hello) Tj ET"
    objects = [
        "<< /Type /Catalog /Pages 2 0 R /StructTreeRoot 6 0 R /MarkInfo << /Marked true >> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R"
        " /Resources << /Font << /F1 5 0 R >> >> /StructParents 0 >>",
        b"<< /Length %d >>\nstream\n" % len(content) + content + b"\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        "<< /Type /StructTreeRoot /K 7 0 R >>",
        "<< /Type /StructElem /S /P /P 6 0 R /Pg 3 0 R /K 0 >>",
    ]
    yield "tree-in-stream", build_pdf_with_object_stream(objects, [2, 3, 5])
    yield "tagged-in-stream", build_pdf_with_object_stream(objects, [1, 2, 5, 6, 7])
    yield from pdf_seeds(limits)


def pdf_content_seeds(limits):
    """The decoded page contents of the corpus PDFs (up to 16 KiB each), read
    with the qpdf tool when it is there."""
    sys.path.insert(0, str(ROOT / "scripts"))
    import shutil
    if limits.small or shutil.which("qpdf") is None:
        return
    from pdf_page_contents import page_contents
    for path in corpus("pdf", limits):
        if path.suffix != ".pdf":
            continue
        for number, content in page_contents(path):
            if content and len(content) <= limits.text_seed:
                yield f"{path.stem}-p{number}", content


SEEDS = {
    "pdf_load": pdf_seeds,
    "pdf_pipeline": pdf_seeds,
    "csv": csv_seeds,
    "patch_json": patch_json_seeds,
    "markdown_parse": markdown_seeds,
    "create_document": markdown_seeds,
    "extract_ir_json": lambda limits: package_seeds(("docx", "pptx", "xlsx"), limits),
    "markdown_from_bytes": lambda limits: [*package_seeds(("docx", "pptx", "xlsx"), limits), *csv_seeds(limits)],
    "tables_ir": lambda limits: package_seeds(("xlsx",), limits),
    "patch_docx": lambda limits: package_seeds(("docx",), limits),
    "patch_pptx": lambda limits: package_seeds(("pptx",), limits),
    "patch_xlsx": lambda limits: package_seeds(("xlsx",), limits),
    "worksheet": worksheet_seeds,
    "zip": zip_seeds,
    "pdf_content": pdf_content_seeds,
    "pdf_objects": object_stream_seeds,
    "pdf_object_table": object_stream_seeds,
}


def main():
    args = sys.argv[1:]
    small = "--small" in args
    args = [a for a in args if a != "--small"]
    target, out = args[0], pathlib.Path(args[1])
    if target not in SEEDS:
        return  # a target whose seeds are only the committed ones
    out.mkdir(parents=True, exist_ok=True)
    for name, data in SEEDS[target](Limits(small)):
        (out / f"seed-{name}").write_bytes(data)


if __name__ == "__main__":
    main()
