"""Text replacement over the corpus DOCX files: the patch engine (keeping run
formatting) against python-docx replacing run by run, same word, same run.
Prints both totals and their ratio.

    PYTHONPATH=build/dev/python python3 bench/patch_vs_python_docx.py [word]
"""
import io
import json
import os
import pathlib
import sys
import time

import docx

import _quorvane

CORPUS = pathlib.Path(os.environ.get("QUORVANE_CORPUS") or pathlib.Path(__file__).resolve().parents[2] / "shared" / "corpus") / "docx"


def with_engine(content, patch):
    try:
        return _quorvane._patch_docx_json(content, patch)
    except ValueError:  # the word is not in this document
        return None


def with_python_docx(content, word, replacement):
    document = docx.Document(io.BytesIO(content))
    for paragraph in document.paragraphs:
        for run in paragraph.runs:
            if word in run.text:
                run.text = run.text.replace(word, replacement)
    out = io.BytesIO()
    document.save(out)
    return out.getvalue()


def main():
    word = sys.argv[1] if len(sys.argv) > 1 else "the"
    patch = json.dumps({"scoped_replacements": [
        {"scope": "body", "replace": {"from": word, "to": word.upper(), "preserve_formatting": True}}]})
    files = [p.read_bytes() for p in sorted(CORPUS.glob("*.docx"))]
    rounds = 5
    timings = {}
    for name, run in (("engine", lambda c: with_engine(c, patch)),
                      ("python-docx", lambda c: with_python_docx(c, word, word.upper()))):
        start = time.perf_counter()
        for _ in range(rounds):
            for content in files:
                try:
                    run(content)
                except Exception:
                    pass  # a file the peer cannot open costs what it cost
        timings[name] = (time.perf_counter() - start) / rounds
    print(f"{len(files)} DOCX files, replacing {word!r}, mean of {rounds} rounds")
    for name, seconds in timings.items():
        print(f"  {name:12s} {seconds * 1000:8.1f} ms")
    print(f"  python-docx / engine = {timings['python-docx'] / timings['engine']:.1f}x")


if __name__ == "__main__":
    main()
