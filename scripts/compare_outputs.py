#!/usr/bin/env python3
"""Runs every file of the corpus through every conversion function of the
module and writes each result (or the error it raised) to a folder, one file
per call, so that two builds can be compared byte for byte:

    python3 scripts/compare_outputs.py ../outputs-before
    ... change the code, rebuild ...
    python3 scripts/compare_outputs.py ../outputs-after
    diff -r ../outputs-before ../outputs-after && echo identical

The outputs of the whole corpus take hundreds of megabytes, so OUT must be
a folder outside the repository. The corpus is QUORVANE_CORPUS (default:
../shared/corpus beside the repository); its documents are the files of its
folders pdf/, docx/, xlsx/, pptx/ and csv/ with their kind's extension (not
SOURCES.md, the licences or the ground truth beneath them). The module is
taken from --module-dir (default build/dev/python, which is built first with
`make module` when it holds no module).
"""
import argparse
import hashlib
import json
import os
import pathlib
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parents[1]
DEFAULT_CORPUS = ROOT.parent / "shared" / "corpus"

# Render settings tried on every Markdown call: the defaults, the other
# style, and every switch turned the other way.
RENDER_SETTINGS = {
    "default": {},
    "human": {"markdown_style": "human"},
    "flipped": {
        "include_document_properties": True,
        "use_first_row_as_header": False,
        "include_headers_footers": False,
        "include_formulas": False,
        "include_frontmatter": False,
        "force_extract": True,
    },
    "properties-human": {"include_document_properties": True, "markdown_style": "human"},
}

WORD_PATCH = json.dumps(
    {
        "set_core_title": "Compared",
        "scoped_replacements": [
            {
                "scope": "all_text",
                "replace": {
                    "from": "the",
                    "to": "THE",
                    "mode": "all",
                    "match_policy": "whole_word_case_insensitive",
                    "preserve_formatting": True,
                },
            }
        ],
    }
)
RAW_PATCH = json.dumps({"set_core_title": "Compared"})
PACKAGE_KINDS = ("docx", "xlsx", "pptx")
# The corpus folders and the extensions of their documents.
DOCUMENT_SUFFIXES = {"pdf": (".pdf",), "docx": (".docx",), "xlsx": (".xlsx", ".xlsm"), "pptx": (".pptx",),
                     "csv": (".csv",)}


def format_of(path):
    suffix = path.suffix.lower().lstrip(".")
    return {"xlsm": "xlsx"}.get(suffix, suffix)


def csv_delimiter(path):
    name = path.name
    return ";" if "semicolon" in name else "\t" if name.startswith("tab-") else ","


def calls_for(qv, path):
    """(label, function of the bytes) for one file: every function, with the
    format named and sniffed, whatever the file holds."""
    fmt = format_of(path)
    calls = [
        ("detect_format", qv.detect_format),
        ("inspect_pdf_json", qv.inspect_pdf_json),
        ("inspect_pdf_fonts_json", qv.inspect_pdf_fonts_json),
        ("extract_ir_json.sniffed", qv.extract_ir_json),
        ("extract_ir_json.named", lambda data: qv.extract_ir_json(data, format=fmt)),
        ("docling_from_bytes.sniffed", qv.docling_from_bytes),
        ("docling_from_bytes.named", lambda data: qv.docling_from_bytes(data, format=fmt)),
        ("extract_sheet_names", qv.extract_sheet_names),
        ("extract_tables_ir_json", qv.extract_tables_ir_json),
        (
            "extract_tables_ir_json.all",
            lambda data: qv.extract_tables_ir_json(
                data, style_aware_values=True, streaming_rows=True, include_document_properties=True
            ),
        ),
        (
            "extract_csv_tables_ir_json",
            lambda data: qv.extract_csv_tables_ir_json(
                data, delimiter=csv_delimiter(path), include_document_properties=True
            ),
        ),
        ("apply_ooxml_patch_json", lambda data: qv.apply_ooxml_patch_json(data, RAW_PATCH)),
    ]
    for name, settings in RENDER_SETTINGS.items():
        calls.append((f"markdown.sniffed.{name}", lambda data, s=settings: qv.markdown_from_bytes(data, **s)))
        calls.append(
            (f"markdown.named.{name}", lambda data, s=settings: qv.markdown_from_bytes(data, format=fmt, **s))
        )
    for kind in PACKAGE_KINDS:
        calls.append((f"patch_{kind}", lambda data, k=kind: getattr(qv, f"_patch_{k}_json")(data, WORD_PATCH)))
        calls.append(
            (
                f"patch_{kind}_with_report",
                lambda data, k=kind: getattr(qv, f"_patch_{k}_json_with_report")(data, WORD_PATCH),
            )
        )
    return calls


def as_bytes(result):
    if isinstance(result, bytes):
        return result
    if isinstance(result, str):
        return result.encode("utf-8", "surrogatepass")
    return repr(result).encode("utf-8", "surrogatepass")


def outcome(call, *args):
    try:
        return as_bytes(call(*args))
    except Exception as error:  # any exception is a result to compare
        return f"{type(error).__name__}: {error}".encode("utf-8", "surrogatepass")


def write(folder, label, data):
    folder.mkdir(parents=True, exist_ok=True)
    (folder / label).write_bytes(data)


def corpus_files(corpus):
    """The documents of the corpus, by folder then name."""
    return [path for kind, suffixes in sorted(DOCUMENT_SUFFIXES.items()) if (corpus / kind).is_dir()
            for path in sorted((corpus / kind).iterdir()) if path.is_file() and path.suffix.lower() in suffixes]


def inside_repository(folder):
    return folder.resolve().is_relative_to(ROOT)


def run_batches(qv, files, corpus, out):
    """The batch function, once per kind of file, in order and on a pool."""
    by_format = {}
    for path in files:
        by_format.setdefault(format_of(path), []).append(path)
    for fmt, paths in sorted(by_format.items()):
        contents = [p.read_bytes() for p in paths]
        for workers in (1, 4):
            for name, settings in RENDER_SETTINGS.items():
                label = f"batch.{fmt}.workers{workers}.{name}"
                try:
                    texts = qv.markdown_from_bytes_batch(contents, format=fmt, workers=workers, **settings)
                    body = b"".join(
                        f"== {p.relative_to(corpus)}\n".encode() + as_bytes(t) + b"\n" for p, t in zip(paths, texts)
                    )
                except Exception as error:
                    body = f"{type(error).__name__}: {error}".encode("utf-8", "surrogatepass")
                write(out / "_batches", label, body)


def run_creation(qv, markdown_texts, out):
    """Packages made from the Markdown of each file, as digests (the bytes of
    three packages per file would make the folder large)."""
    lines = []
    for rel, text in markdown_texts:
        for kind in PACKAGE_KINDS:
            result = outcome(qv.create_document_from_markdown, text, kind)
            lines.append(f"{rel} {kind} {hashlib.sha256(result).hexdigest()} {len(result)}")
    write(out / "_created", "digests", ("\n".join(lines) + "\n").encode())


def module_files(module_dir):
    return sorted(module_dir.glob("_quorvane*.so"))


def load_module(module_dir, default_dir):
    """The module of `module_dir`. The default folder is built first when it
    holds none (`make module`, which also installs what the build needs); a
    folder named on the command line must hold one already."""
    if not module_files(module_dir):
        if module_dir.resolve() != default_dir.resolve():
            sys.exit(f"no module in {module_dir}: build one there first")
        print("compare_outputs: building the module (make module)", file=sys.stderr)
        built = subprocess.run(["make", "-C", str(ROOT), "module"], stdout=sys.stderr)
        if built.returncode != 0 or not module_files(module_dir):
            sys.exit("compare_outputs: `make module` failed; see its output above")
    sys.path.insert(0, str(module_dir.resolve()))
    try:
        import _quorvane
    except ImportError as error:
        sys.exit(f"the module in {module_dir} does not load in {sys.executable}: {error}")
    return _quorvane


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("out", type=pathlib.Path, help="folder for the outputs (created), outside the repository")
    default_module_dir = ROOT / "build" / "dev" / "python"
    parser.add_argument("--module-dir", type=pathlib.Path, default=default_module_dir)
    args = parser.parse_args()
    if inside_repository(args.out):
        sys.exit(f"compare_outputs: {args.out} is inside the repository; the outputs take hundreds of megabytes, "
                 "so give a folder outside it (for example ../outputs-before, beside the repository)")

    corpus = pathlib.Path(os.environ.get("QUORVANE_CORPUS", DEFAULT_CORPUS))
    if not corpus.is_dir():
        sys.exit(f"compare_outputs: the corpus is missing (no folder {corpus}; set QUORVANE_CORPUS)")
    qv = load_module(args.module_dir, default_module_dir)

    files = corpus_files(corpus)
    markdown_texts = []
    for path in files:
        rel = path.relative_to(corpus)
        data = path.read_bytes()
        folder = args.out / rel
        for label, call in calls_for(qv, path):
            result = outcome(call, data)
            write(folder, label, result)
            if label == "markdown.named.default":
                markdown_texts.append((rel, result.decode("utf-8", "surrogatepass")))
    run_batches(qv, files, corpus, args.out)
    run_creation(qv, markdown_texts, args.out)
    print(f"{len(files)} files written to {args.out}")


if __name__ == "__main__":
    main()
