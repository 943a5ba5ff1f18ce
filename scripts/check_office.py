"""Opens every package that create_document_from_markdown makes in LibreOffice
(headless) and reports those it cannot convert.

The Markdown comes from the corpus (QUORVANE_CORPUS, default ../shared/corpus
beside the repository: each document rendered by markdown_from_bytes in both
profiles, then written in its own format) when there is one, and always from
the sample fixtures. Run through `make check-office`; not part of `make test`.
"""
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile

import _quorvane as qv

ROOT = pathlib.Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tests"))
from fixtures.markdown_samples import HOSTILE_SAMPLES, SAMPLES  # noqa: E402

CORPUS = pathlib.Path(os.environ.get("QUORVANE_CORPUS") or ROOT.parent / "shared" / "corpus")
OWN_FORMAT = {"docx": "docx", "pptx": "pptx", "xlsx": "xlsx", "csv": "xlsx"}
TARGET = {"docx": "pdf", "xlsx": "csv", "pptx": "pdf"}
BATCH = 20
TIMEOUT = 300


def fixture_markdown():
    for kind, markdown in SAMPLES.items():
        for fmt in ("docx", "xlsx", "pptx"):
            yield f"sample-{kind}", markdown, fmt
    for fmt, markdown in HOSTILE_SAMPLES.items():
        yield f"hostile-{fmt}", markdown, fmt


def corpus_markdown(skipped):
    for kind, fmt in OWN_FORMAT.items():
        for path in sorted((CORPUS / kind).glob(f"*.{kind}")):
            for style in ("compact", "human"):
                try:
                    markdown = qv.markdown_from_bytes(path.read_bytes(), format=kind, markdown_style=style)
                except ValueError as error:
                    skipped.append(f"{path.name} ({style}): {error}")
                    continue
                yield f"{path.stem}-{style}", markdown, fmt


def corpus_line(texts):
    if not CORPUS.is_dir():
        return (f"check-office: the corpus is missing (no folder {CORPUS}; set QUORVANE_CORPUS): "
                "checking the packages made from the test fixtures only")
    return f"check-office: {texts} Markdown texts from the corpus at {CORPUS}, and the test fixtures"


def write_packages(folder, skipped):
    written = {}
    sources = list(corpus_markdown(skipped))
    print(corpus_line(len(sources)))
    sources += list(fixture_markdown())
    for name, markdown, fmt in sources:
        try:
            package = qv.create_document_from_markdown(markdown, fmt)
        except ValueError as error:
            skipped.append(f"{name}.{fmt}: {error}")
            continue
        path = folder / f"{name}.{fmt}"
        path.write_bytes(package)
        written.setdefault(fmt, []).append(path)
    return written


def convert(paths, target, out_dir):
    for start in range(0, len(paths), BATCH):
        batch = paths[start:start + BATCH]
        subprocess.run(["soffice", "--headless", "--norestore", f"-env:UserInstallation=file://{out_dir}/profile",
                        "--convert-to", target, "--outdir", str(out_dir), *map(str, batch)],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=TIMEOUT, check=False)


def main():
    if shutil.which("soffice") is None:
        print("check-office: soffice not found", file=sys.stderr)
        return 2
    with tempfile.TemporaryDirectory() as temp:
        folder = pathlib.Path(temp)
        skipped = []
        written = write_packages(folder, skipped)
        failures = []
        total = 0
        for fmt, paths in written.items():
            out_dir = folder / f"out-{fmt}"
            out_dir.mkdir()
            convert(paths, TARGET[fmt], out_dir)
            for path in paths:
                total += 1
                result = out_dir / f"{path.stem}.{TARGET[fmt]}"
                if not result.exists() or result.stat().st_size == 0:
                    failures.append(path.name)
        for line in skipped:
            print(f"check-office: not created: {line}")
        for name in failures:
            print(f"check-office: LibreOffice could not convert {name}")
        print(f"check-office: {total - len(failures)} of {total} packages converted, "
              f"{len(failures)} failed, {len(skipped)} not created")
        return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
