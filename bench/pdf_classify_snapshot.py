"""Records the classification JSON (`_quorvane.inspect_pdf_json`) of every
corpus PDF, or compares it with a recording: a check that work on the speed
of classification leaves its results alone.

    python3 bench/pdf_classify_snapshot.py record before.json
    (change the code, rebuild)
    python3 bench/pdf_classify_snapshot.py compare before.json

`compare` prints every file whose JSON (or error) differs and exits 1 when
any does.
"""
import argparse
import json
import os
import pathlib
import sys

ROOT = pathlib.Path(__file__).resolve().parents[1]
CORPUS = pathlib.Path(os.environ.get("QUORVANE_CORPUS", ROOT.parent / "shared" / "corpus"))
sys.path.insert(0, str(ROOT / "build" / "dev" / "python"))


def classify_corpus():
    import _quorvane

    results = {}
    for path in sorted((CORPUS / "pdf").glob("*.pdf")):
        try:
            results[path.name] = _quorvane.inspect_pdf_json(path.read_bytes())
        except Exception as error:  # the error kind and text are part of the result
            results[path.name] = f"error {type(error).__name__}: {error}"
    if not results:
        raise SystemExit(f"no PDFs in {CORPUS / 'pdf'}")
    return results


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("action", choices=["record", "compare"])
    parser.add_argument("file", type=pathlib.Path)
    args = parser.parse_args()
    now = classify_corpus()
    if args.action == "record":
        args.file.write_text(json.dumps(now, indent=1, sort_keys=True))
        print(f"recorded {len(now)} files")
        return 0
    recorded = json.loads(args.file.read_text())
    differ = sorted(name for name in recorded.keys() | now.keys() if recorded.get(name) != now.get(name))
    for name in differ:
        print(f"{name}:\n  before {recorded.get(name)}\n  after  {now.get(name)}")
    print(f"{len(now)} files, {len(differ)} differ")
    return 1 if differ else 0


if __name__ == "__main__":
    sys.exit(main())
