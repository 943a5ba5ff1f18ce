import io
import zipfile

import pytest

from conftest import corpus_files
from fixtures.compound_files import encrypted_package, legacy_document

UNDETECTED = (
    "Could not detect format from file content "
    "(supported: .docx, .xlsx, .csv, .pptx, .pdf; csv requires explicit format)"
)


def zip_with(*names):
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w") as archive:
        for name in names:
            archive.writestr(name, "<x/>")
    return buffer.getvalue()


@pytest.mark.parametrize(
    "content",
    [
        b"%PDF-1.7\n",
        b"\xef\xbb\xbf\r\n\t \x0c%PDF-1.4",
        b" " * 1019 + b"%PDF-",
        b"\xef\xbb\xbf" + b" " * 1016 + b"%PDF-",
        b"\x0b%PDF-1.7",
        b"Converted by PageTool 2.1\r\n%PDF-1.7\n",
        b"x" * 1019 + b"%PDF-",
    ],
    ids=["plain", "bom-and-blanks", "header-ends-at-1024", "bom-header-ends-at-1024", "vertical-tab", "banner",
         "banner-header-ends-at-1024"],
)
def test_pdf_header_within_the_first_kilobyte(qv, content):
    assert qv.detect_format(content) == ".pdf"


@pytest.mark.parametrize(
    "content",
    [b"%PDF1.7", b" " * 1020 + b"%PDF-", b"x" * 1020 + b"%PDF-", b"", b"\xef\xbb\xbf", b"a,b\n1,2\n"],
    ids=["no-dash", "header-past-1024", "banner-past-1024", "empty", "bom-only", "csv"],
)
def test_non_pdf_non_zip_gives_the_archive_error(qv, content):
    with pytest.raises(ValueError) as error:
        qv.detect_format(content)
    assert str(error.value).startswith("ZIP error: ")


@pytest.mark.parametrize(
    "names, expected",
    [
        (["xl/workbook.xml", "word/document.xml"], ".docx"),
        (["ppt/presentation.xml"], ".pptx"),
        (["[Content_Types].xml", "xl/workbook.xml"], ".xlsx"),
        (["/ppt/presentation.xml", "xl/workbook.xml"], ".xlsx"),
    ],
)
def test_main_part_decides(qv, names, expected):
    assert qv.detect_format(zip_with(*names)) == expected


def test_package_holding_a_pdf_marker_in_its_first_kilobyte_stays_a_package(qv):
    assert qv.detect_format(zip_with("notes/%PDF-1.7.txt", "word/document.xml")) == ".docx"


@pytest.mark.parametrize("names", [["Word/document.xml"], ["docProps/core.xml"], []])
def test_package_without_main_part(qv, names):
    with pytest.raises(ValueError, match=r"^Could not detect format") as error:
        qv.detect_format(zip_with(*names))
    assert str(error.value) == UNDETECTED


def test_malformed_content_types_fails_as_xml(qv):
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w") as archive:
        archive.writestr("[Content_Types].xml", "<Types><Default></Types>")
        archive.writestr("word/document.xml", "<x/>")
    with pytest.raises(ValueError, match=r"^XML parse error: "):
        qv.detect_format(buffer.getvalue())


@pytest.mark.parametrize("kind", ["docx", "xlsx", "pptx", "pdf"])
def test_corpus_files_are_recognised(qv, corpus, kind):
    files = corpus_files(kind)
    assert files
    wrong = {}
    for path in files:
        try:
            found = qv.detect_format(path.read_bytes())
        except ValueError as error:
            found = str(error)
        if found != "." + kind:
            wrong[path.name] = found
    # A PDF whose header is preceded by other text is not recognised from content.
    if kind == "pdf":
        wrong = {name: found for name, found in wrong.items() if not found.startswith("ZIP error: ")}
    assert wrong == {}


def test_csv_corpus_is_never_detected(qv, corpus):
    for path in corpus_files("csv"):
        with pytest.raises(ValueError, match=r"^ZIP error: "):
            qv.detect_format(path.read_bytes())


ENCRYPTED = ("ZIP error: unsupported Zip archive: this is an encrypted (password-protected) Office document, "
             "which this module does not read; save it without a password to read it")
LEGACY = ("ZIP error: unsupported Zip archive: this is a legacy binary Office document (.doc, .xls or .ppt), "
          "which this module does not read; save it as .docx, .xlsx or .pptx to read it")


def every_package_road(qv, content):
    """Each call that opens office bytes as a package, with the error text it raised."""
    calls = [
        lambda: qv.detect_format(content),
        lambda: qv.extract_sheet_names(content),
        lambda: qv.extract_tables_ir_json(content),
        lambda: qv.markdown_from_bytes(content),
        lambda: qv.docling_from_bytes(content),
    ] + [lambda kind=kind: qv.extract_ir_json(content, format=kind) for kind in ("docx", "xlsx", "pptx")]
    messages = []
    for call in calls:
        with pytest.raises(ValueError) as error:
            call()
        messages.append(str(error.value))
    return messages


@pytest.mark.parametrize("content,message", [(encrypted_package(), ENCRYPTED), (legacy_document(), LEGACY)],
                         ids=["encrypted", "legacy-binary"])
def test_compound_files_say_what_they_are(qv, content, message):
    assert set(every_package_road(qv, content)) == {message}


def test_a_truncated_compound_file_is_a_broken_archive(qv):
    # Too short to hold a compound file's header: nothing says what it is.
    messages = every_package_road(qv, encrypted_package()[:300])
    assert set(messages) == {"ZIP error: invalid Zip archive: could not find the end of central directory record"}
