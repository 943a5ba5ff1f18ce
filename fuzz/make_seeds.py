"""Writes the seed inputs of the office fuzz targets into a folder, from the
shared corpus and the test fixtures:

    python3 fuzz/make_seeds.py TARGET OUT_DIR

Package targets get each corpus package as text parts ("@@@ <name>" lines,
see fuzz/package_input.hpp), binary parts left out and long parts cut;
Markdown targets get the Markdown samples of the tests (and, with the module
on PYTHONPATH, its Markdown of corpus files); the CSV target the
corpus's CSV files; the patch-JSON target a few patch documents.
"""
import json
import pathlib
import sys
import zipfile

ROOT = pathlib.Path(__file__).resolve().parents[1]
CORPUS = ROOT.parent / "shared" / "corpus"
sys.path.insert(0, str(ROOT / "tests"))

MAX_PART = 48 * 1024
MAX_SEED = 200 * 1024
MAX_TEXT_SEED = 16 * 1024
TEXT_SUFFIXES = (".xml", ".rels", ".vml")


def corpus(kind):
    folder = CORPUS / kind
    return sorted(p for p in folder.iterdir() if p.is_file()) if folder.is_dir() else []


def parts_seed(path):
    """The package's text parts as one fuzz input, or None when it is no ZIP."""
    try:
        archive = zipfile.ZipFile(path)
    except zipfile.BadZipFile:
        return None
    pieces = []
    with archive:
        for name in archive.namelist():
            if not name.endswith(TEXT_SUFFIXES):
                continue
            data = archive.read(name)[:MAX_PART]
            pieces.append(b"@@@ " + name.encode() + b"\n" + data)
    return b"\n".join(pieces)[:MAX_SEED]


def package_seeds(kinds):
    for kind in kinds:
        for path in corpus(kind):
            seed = parts_seed(path)
            if seed:
                yield path.stem, seed


def markdown_seeds():
    """The tests' Markdown samples, and when the module is importable the
    Markdown it writes for the smaller corpus files, in both profiles."""
    from fixtures import markdown_samples

    yield from ((f"{kind}", text.encode()) for kind, text in markdown_samples.SAMPLES.items())
    yield from ((f"hostile_{kind}", text.encode()) for kind, text in markdown_samples.HOSTILE_SAMPLES.items())
    try:
        import _quorvane
    except ImportError:
        return
    for kind in ("docx", "pptx", "xlsx", "csv"):
        for path in corpus(kind):
            if path.stat().st_size > 100_000 or path.suffix != "." + kind:
                continue
            for style in ("compact", "human"):
                try:
                    text = _quorvane.markdown_from_bytes(path.read_bytes(), format=kind, markdown_style=style)
                except ValueError:
                    continue
                yield f"{path.stem}_{style}", text.encode()[:MAX_TEXT_SEED]


def csv_seeds():
    for path in corpus("csv"):
        yield path.stem, path.read_bytes()[:MAX_TEXT_SEED]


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


def patch_json_seeds():
    for index, patch in enumerate(PATCHES):
        yield f"patch_{index}", json.dumps(patch, indent=index % 2).encode()


SEEDS = {
    "csv": csv_seeds,
    "patch_json": patch_json_seeds,
    "markdown_parse": markdown_seeds,
    "create_document": markdown_seeds,
    "extract_ir_json": lambda: package_seeds(("docx", "pptx", "xlsx")),
    "markdown_from_bytes": lambda: [*package_seeds(("docx", "pptx", "xlsx")), *csv_seeds()],
    "tables_ir": lambda: package_seeds(("xlsx",)),
    "patch_docx": lambda: package_seeds(("docx",)),
}


def main():
    target, out = sys.argv[1], pathlib.Path(sys.argv[2])
    out.mkdir(parents=True, exist_ok=True)
    for name, data in SEEDS[target]():
        (out / f"seed-{name}").write_bytes(data)


if __name__ == "__main__":
    main()
