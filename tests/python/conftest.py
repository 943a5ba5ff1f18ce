import pathlib
import sys

import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]
CORPUS = ROOT.parent / "shared" / "corpus"
sys.path.insert(0, str(ROOT / "tests"))


@pytest.fixture(scope="session")
def qv():
    import _quorvane

    return _quorvane


def corpus_files(kind):
    """The corpus documents of one kind (docx, xlsx, pptx, csv, pdf), sorted."""
    folder = CORPUS / kind
    if not folder.is_dir():
        return []
    return sorted(p for p in folder.iterdir() if p.is_file() and p.suffix.lower() == "." + kind)
