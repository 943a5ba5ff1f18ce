"""PDF input through the conversion functions: the IR cut into pages with the
analysis figures, the Markdown of both profiles, Docling documents, and what
tagged documents add (roles and tables from the structure tree)."""
import io
import json

import pytest
from reportlab.lib.pagesizes import letter
from reportlab.pdfgen import canvas

from fixtures.pdf_builder import build_pdf, stream

PROSE = [
    "The committee met on Tuesday to review the annual budget of the town.",
    "Members discussed the allocation of funds for road repairs and parks.",
    "A vote on the final proposal is planned for the meeting next month.",
]


def reportlab_pdf(pages, title=None, header=None):
    buffer = io.BytesIO()
    drawing = canvas.Canvas(buffer, pagesize=letter)
    if title is not None:
        drawing.setTitle(title)
    for number, lines in enumerate(pages, start=1):
        if header is not None:
            drawing.setFont("Helvetica", 9)
            drawing.drawString(72, 760, header)
        drawing.setFont("Helvetica", 11)
        for index, line in enumerate(lines):
            drawing.drawString(72, 700 - 16 * index, f"{line} (page {number})" if index == 0 else line)
        drawing.showPage()
    drawing.save()
    return buffer.getvalue()


def test_the_ir_has_one_page_per_page_and_the_figures_as_properties(qv):
    data = reportlab_pdf([PROSE, PROSE, PROSE], title="Town \u00e9t\u00e9 report")
    ir = json.loads(qv.extract_ir_json(data))
    assert ir["kind"] == "Pdf" and ir["sheets"] == [] and ir["sections"] == []
    pages = ir["pdf"]["pages"]
    assert [page["number"] for page in pages] == [1, 2, 3]
    assert all("(page %d)" % page["number"] in page["markdown"] for page in pages)
    assert ir["properties"]["core"] == {
        "title": "Town \u00e9t\u00e9 report",
        "classification": "TextBased",
        "confidence": "1.0000",
        "page_count": "3",
        "pages_needing_ocr": "",
        "has_encoding_issues": "false",
    }
    assert ir["pdf"]["diagnostics"]["confidence"] == 1.0


def test_both_profiles_render_the_pages(qv):
    data = reportlab_pdf([PROSE, PROSE])
    for style in ("compact", "human"):
        markdown = qv.markdown_from_bytes(data, markdown_style=style)
        assert markdown.startswith("<!-- quorvane: kind=pdf profile=%s " % style)
        assert markdown.index("(page 1)") < markdown.index("(page 2)")
    assert qv.markdown_from_bytes(data, format="pdf") == qv.markdown_from_bytes(data)


def test_a_running_header_on_every_page_appears_once(qv):
    data = reportlab_pdf([PROSE] * 4, header="ACME Corporation quarterly minutes")
    markdown = qv.markdown_from_bytes(data)
    assert markdown.count("ACME Corporation quarterly minutes") == 1
    assert markdown.count("annual budget") == 4


def test_docling_documents_validate(qv):
    docling = pytest.importorskip("docling_core.types.doc")
    text = qv.docling_from_bytes(reportlab_pdf([PROSE, PROSE]))
    document = docling.DoclingDocument.model_validate_json(text)
    assert any("annual budget" in item.text for item in document.texts)


def test_the_batch_gives_each_document_its_markdown(qv):
    documents = [reportlab_pdf([[f"Document number {n} says hello."] + PROSE]) for n in range(4)]
    singles = [qv.markdown_from_bytes(d) for d in documents]
    assert qv.markdown_from_bytes_batch(documents, workers=3) == singles
    assert qv.markdown_from_bytes_batch(documents, workers=1, force_extract=True) == singles


def tagged_pdf(heading_role, marked=True, tree=True):
    """A page whose first line is tagged with a custom type that the role map
    sends to `heading_role`, and a table of three rows tagged as such. With
    `marked` false the content's marked sequences carry no MCID; with `tree`
    false the catalog has no StructTreeRoot."""
    def begin(tag, mcid):
        return "/%s <</MCID %d>> BDC" % (tag, mcid) if marked else "/%s BMC" % tag

    rows = [("Fruit", "Count"), ("Apples", "12"), ("Pears", "7")]
    lines = [
        begin("Heading1", 0) + " BT /F1 11 Tf 72 720 Td (Quarterly stock report) Tj ET EMC",
        begin("P", 1) + " BT /F1 11 Tf 72 690 Td (The counts below were taken on Friday.) Tj ET EMC",
    ]
    table_rows = []
    for index, cells in enumerate(rows):
        refs = []
        for column, text in enumerate(cells):
            mcid = 2 + 2 * index + column
            lines.append(begin("TD", mcid) + " BT /F1 11 Tf %d %d Td (%s) Tj ET EMC"
                         % (72 + 228 * column, 650 - 20 * index, text))
            refs.append("<< /S /%s /K %d >>" % ("TH" if index == 0 else "TD", mcid))
        table_rows.append("<< /S /TR /K [%s] >>" % " ".join(refs))
    font = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"
    catalog_tree = " /StructTreeRoot 5 0 R" if tree else ""
    return build_pdf([
        "<< /Type /Catalog /Pages 2 0 R%s /MarkInfo << /Marked true >> >>" % catalog_tree,
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R"
        " /Resources << /Font << /F1 %s >> >> >>" % font,
        stream("\n".join(lines)),
        "<< /Type /StructTreeRoot /RoleMap << /Heading1 /%s >> /K << /S /Document /Pg 3 0 R"
        " /K [<< /S /Heading1 /K 0 >> << /S /P /K 1 >> << /S /Table /K [%s] >>] >> >>"
        % (heading_role, " ".join(table_rows)),
    ])


@pytest.mark.parametrize("role, heading", [("H1", True), ("P", False)])
def test_tagged_roles_decide_headings(qv, role, heading):
    markdown = qv.markdown_from_bytes(tagged_pdf(role))
    assert ("# Quarterly stock report" in markdown) == heading
    assert "Quarterly stock report" in markdown


def test_a_tagged_table_is_a_table_and_its_cells_appear_once(qv):
    markdown = qv.markdown_from_bytes(tagged_pdf("H1"))
    assert "|Fruit|Count|" in markdown and "|Apples|12|" in markdown
    for cell in ("Fruit", "Apples", "Pears"):
        assert markdown.count(cell) == 1


def test_a_tree_whose_marked_content_the_text_never_cites_changes_nothing(qv):
    # The structure tree is left unread when no text carries an MCID.
    unmarked = qv.markdown_from_bytes(tagged_pdf("H1", marked=False))
    assert unmarked == qv.markdown_from_bytes(tagged_pdf("H1", marked=False, tree=False))
    assert "Quarterly stock report" in unmarked and "Apples" in unmarked


def test_a_scan_converts_to_no_pages_and_keeps_its_diagnostics(qv):
    # A page painted with one large image and no text.
    pixels = bytes(range(256)) * 256
    data = build_pdf([
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R"
        " /Resources << /XObject << /Im1 5 0 R >> >> >>",
        stream("q 612 0 0 792 0 0 cm /Im1 Do Q"),
        stream(pixels, "/Type /XObject /Subtype /Image /Width 256 /Height 256 /ColorSpace /DeviceGray"
                       " /BitsPerComponent 8"),
    ])
    ir = json.loads(qv.extract_ir_json(data))
    assert ir["pdf"]["pages"] == []
    assert ir["pdf"]["diagnostics"]["classification"] == "Scanned"
    assert ir["pdf"]["diagnostics"]["pages_needing_ocr"] == [1]
    # The float 0.95 with four decimals, never the digits of its double.
    assert ir["properties"]["core"]["confidence"] == "0.9500"
    assert ir["properties"]["core"]["pages_needing_ocr"] == "1"
