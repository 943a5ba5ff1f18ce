"""What the Python tests share: the module, and the real documents of the
corpus. The corpus is found through one setting, QUORVANE_CORPUS (default:
../shared/corpus beside the repository). When it is missing, the tests that
need it are skipped and the run ends with a line that says so, except under
CI=true, where the run fails at once. A smaller corpus laid out the same way
serves too: a test that reads a file it lacks is skipped (failed under
CI=true).

QUORVANE_CORPUS_SAMPLE=N (set by `make test-asan`) narrows every sweep over
the corpus to a fixed sample: of each folder's documents sorted by name, the
first and every Nth after it. Tests that name their corpus file still read
it."""
import os
import pathlib
import sys

import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]
CORPUS = pathlib.Path(os.environ.get("QUORVANE_CORPUS") or ROOT.parent / "shared" / "corpus")
IN_CI = os.environ.get("CI", "").lower() == "true"
sys.path.insert(0, str(ROOT / "tests"))

OFFICE_KINDS = ("docx", "xlsx", "pptx", "csv")
SAMPLE_STEP = int(os.environ.get("QUORVANE_CORPUS_SAMPLE") or 1)


NOT_IN_CORPUS = "is not in the corpus"
# What the reason of a skip that a missing corpus, or a file missing from
# it, causes holds: the word corpus, or the text pytest gives a test
# parametrised over an empty list (of corpus documents).
CORPUS_SKIP_REASONS = ("corpus", "got empty parameter set")


def pytest_configure(config):
    if IN_CI and not CORPUS.is_dir():
        pytest.exit(f"the corpus is missing: {CORPUS} (set QUORVANE_CORPUS)", returncode=1)


def missing_corpus_file(excinfo):
    """The corpus path a test failed to open, or None."""
    if excinfo is None or not excinfo.errisinstance(FileNotFoundError) or not excinfo.value.filename:
        return None
    path = pathlib.Path(os.fsdecode(excinfo.value.filename))
    return path.relative_to(CORPUS) if path.is_relative_to(CORPUS) else None


@pytest.hookimpl(hookwrapper=True)
def pytest_runtest_makereport(item, call):
    report = (yield).get_result()
    missing = None if IN_CI else missing_corpus_file(call.excinfo)
    if missing is not None and report.failed:
        report.outcome = "skipped"
        report.longrepr = (str(item.path), item.location[1], f"Skipped: {missing} {NOT_IN_CORPUS} at {CORPUS}")


def skip_reason(report):
    return report.longrepr[2] if isinstance(report.longrepr, tuple) else str(report.longrepr)


def pytest_terminal_summary(terminalreporter):
    skipped = [r for r in terminalreporter.stats.get("skipped", [])
               if any(reason in skip_reason(r).lower() for reason in CORPUS_SKIP_REASONS)]
    if not CORPUS.is_dir():
        terminalreporter.write_line(f"the corpus is missing (no folder {CORPUS}; set QUORVANE_CORPUS): "
                                    f"{len(skipped)} tests that read it were skipped, the others ran")
    else:
        # With a corpus, only the tests that could not open a file of it say
        # so; a test skipped for another reason that names the corpus does not.
        missing = [r for r in skipped if NOT_IN_CORPUS in skip_reason(r)]
        if missing:
            terminalreporter.write_line(f"{len(missing)} tests were skipped: the files they read are not in the "
                                        f"corpus at {CORPUS}")


@pytest.fixture(scope="session")
def qv():
    import _quorvane

    return _quorvane


@pytest.fixture(scope="session")
def corpus():
    """The corpus folder; a test that asks for it is skipped when it is missing."""
    if not CORPUS.is_dir():
        pytest.skip(f"no corpus at {CORPUS} (set QUORVANE_CORPUS)")
    return CORPUS


def kind_of(path):
    """docx, xlsx (also .xlsm), pptx, csv or pdf: the corpus folder's name."""
    return path.parent.name


def sampled(paths):
    """Every document, or the fixed sample QUORVANE_CORPUS_SAMPLE asks for."""
    return paths[::SAMPLE_STEP]


def corpus_files(kind):
    """The corpus documents of one kind (docx, xlsx, pptx, csv, pdf) whose
    suffix is the kind, sorted."""
    folder = CORPUS / kind
    if not folder.is_dir():
        return []
    return sampled(sorted(p for p in folder.iterdir() if p.is_file() and p.suffix.lower() == "." + kind))


def corpus_documents(kinds=OFFICE_KINDS):
    """Every document of the given corpus folders (the groundtruth folders and
    other subfolders left out), sorted by kind then name."""
    found = []
    for kind in kinds:
        folder = CORPUS / kind
        if folder.is_dir():
            found += sampled(sorted(p for p in folder.iterdir() if p.is_file() and not p.name.startswith(".")))
    return found
