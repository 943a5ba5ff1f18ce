"""The Markdown batch: the single-call results, in input order, on any pool size."""
import pytest

from conftest import corpus_files
from fixtures.render_workbooks import workbook

FORMAT_MESSAGE = "format must be one of: .docx, .xlsx, .csv, .pptx, .pdf"


def mixed_documents():
    documents = []
    for kind in ("docx", "pptx", "xlsx"):
        documents += [p.read_bytes() for p in corpus_files(kind)[:4]]
    documents += [workbook([(f"Sheet {i}", [[str(i)]])]) for i in range(6)]
    return documents


@pytest.mark.parametrize("workers", [None, 0, 1, 2, 3, 64])
def test_batch_equals_single_calls_in_order(qv, workers):
    documents = mixed_documents()
    settings = dict(markdown_style="human", include_document_properties=True)
    expected = [qv.markdown_from_bytes(d, **settings) for d in documents]
    assert qv.markdown_from_bytes_batch(documents, workers=workers, **settings) == expected


def test_empty_and_single_document(qv):
    assert qv.markdown_from_bytes_batch([]) == []
    one = workbook([("S", [["x"]])])
    assert qv.markdown_from_bytes_batch([one], workers=8) == [qv.markdown_from_bytes(one)]


def test_shared_format_applies_to_every_document(qv):
    assert qv.markdown_from_bytes_batch([b"a\n", bytearray(b"b\n"), [99, 10]], "csv", workers=2,
                                        include_frontmatter=False) == [
        qv.markdown_from_bytes(b"a\n", "csv", include_frontmatter=False),
        qv.markdown_from_bytes(b"b\n", "csv", include_frontmatter=False),
        qv.markdown_from_bytes(b"c\n", "csv", include_frontmatter=False),
    ]


@pytest.mark.parametrize("workers", [1, 4])
def test_a_failing_document_fails_the_whole_batch_naming_its_position(qv, workers):
    good = workbook([("S", [["x"]])])
    with pytest.raises(ValueError) as failure:
        qv.markdown_from_bytes_batch([good, good, b"not a package", good], workers=workers)
    assert str(failure.value).startswith("document 3: ZIP error: ")


def test_sequential_mode_reports_the_first_failure_in_input_order(qv):
    second_bad = b"ok\n\xff\n"
    third_bad = b"\xfe\n"
    with pytest.raises(ValueError) as failure:
        qv.markdown_from_bytes_batch([b"ok\n", second_bad, third_bad], "csv", workers=1)
    assert str(failure.value).startswith("document 2: ")
    assert "record 1 (line 2, field: 0, byte: 3)" in str(failure.value)


def test_unknown_format_name_fails_the_batch(qv):
    with pytest.raises(ValueError) as failure:
        qv.markdown_from_bytes_batch([workbook([("S", [])])] * 3, "txt", workers=2)
    assert str(failure.value) == FORMAT_MESSAGE


def test_force_extract_is_checked_but_not_applied(qv):
    documents = [workbook([("S", [["x"]])])] * 2
    assert qv.markdown_from_bytes_batch(documents, force_extract=True) == qv.markdown_from_bytes_batch(documents)
    with pytest.raises(TypeError):
        qv.markdown_from_bytes_batch(documents, force_extract=1)


class FreshCopies:
    """A sequence whose items are new bytes objects on every access: once the
    batch has taken an item, the batch holds its only reference."""

    def __init__(self, documents):
        self.documents = documents

    def __len__(self):
        return len(self.documents)

    def __getitem__(self, index):
        return bytes(bytearray(self.documents[index]))


@pytest.mark.parametrize("workers", [1, 4])
def test_documents_the_caller_drops_stay_readable_for_the_whole_batch(qv, workers):
    # Large PDFs, so that a freed buffer would be returned to the system or
    # reused at once rather than linger unchanged.
    documents = [p.read_bytes() for p in sorted(corpus_files("pdf"), key=lambda p: -p.stat().st_size)[:4]]
    documents = [d for d in documents if d.startswith(b"%PDF")]
    expected = [qv.markdown_from_bytes(d, "pdf") for d in documents]
    assert qv.markdown_from_bytes_batch(FreshCopies(documents), "pdf", workers=workers) == expected
