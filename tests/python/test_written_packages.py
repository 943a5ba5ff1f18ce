"""Packages the module writes, read back with Python's own zipfile."""
import io
import zipfile

import pytest

MARKDOWN = "## Section: body\n\nHello & <world>\n"


def created(qv, fmt):
    return qv.create_document_from_markdown(MARKDOWN, fmt)


@pytest.mark.parametrize("fmt", ["docx", "xlsx", "pptx"])
def test_created_packages_have_the_fixed_entry_settings(qv, fmt):
    archive = zipfile.ZipFile(io.BytesIO(created(qv, fmt)))
    assert archive.testzip() is None
    infos = archive.infolist()
    names = [info.filename for info in infos]
    assert names[-2:] == ["[Content_Types].xml", "_rels/.rels"]
    assert len(set(names)) == len(names)
    for info in infos:
        assert info.date_time == (1980, 1, 1, 0, 0, 0)
        assert info.compress_type == zipfile.ZIP_DEFLATED
        assert info.create_system == 3
        assert info.external_attr >> 16 == 0o100644
        assert info.extra == b"" and info.comment == b""
        assert bool(info.flag_bits & 0x800) == any(ord(c) > 127 for c in info.filename)
    content_types = archive.read("[Content_Types].xml").decode()
    assert content_types.startswith('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<Types ')


@pytest.mark.parametrize("fmt", ["docx", "xlsx", "pptx"])
def test_created_packages_are_deterministic(qv, fmt):
    assert created(qv, fmt) == created(qv, fmt)
