"""Time against input size for office paths that must grow linearly:
creating a package of many entries, formatting-keeping replacement in one
paragraph of many runs, converting a workbook whose many sheets name one
worksheet part, numbering sheets named alike, a long literal search over a
large part, and many replacements over one paragraph. Each size runs in a fresh interpreter; the ratio of each time
to the one before shows the growth (10x the input should take about 10x).

    make build && python3 bench/office_scaling.py [--module-dir DIR] [--small] [--case PREFIX]

`--module-dir` takes another build's python folder (for a before/after
comparison in one run); `--small` stops each series at its third size;
`--case` runs only the cases whose name starts with the prefix (repeatable).
Not part of `make test`; timing is reported, never judged.
"""
import argparse
import json
import os
import pathlib
import subprocess
import sys
import textwrap

ROOT = pathlib.Path(__file__).resolve().parents[1]

# Each case: a name, the sizes, and the child's code (SIZE is replaced). The
# child builds its input, then times only the module call.
CASES = [
    ("create pptx (entries)", [1_000, 10_000, 100_000], """
        slides = SIZE // 2  # a slide part and its relationships part
        markdown = "".join(f"## Slide {i + 1}\\n\\ntext {i}\\n\\n" for i in range(slides))
        call = lambda: qv.create_document_from_markdown(markdown, "pptx")
    """),
    ("paragraph replace (runs)", [1_000, 10_000, 100_000, 1_000_000], """
        import io, json, zipfile
        runs = "".join(f'<w:r><w:t>{"ab"[i % 2]}</w:t></w:r>' for i in range(SIZE))
        document = ('<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">'
                    f'<w:body><w:p>{runs}</w:p></w:body></w:document>')
        out = io.BytesIO()
        with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as archive:
            archive.writestr("word/document.xml", document)
        package = out.getvalue()
        patch = json.dumps({"scoped_replacements": [{"scope": "body", "replace": {
            "from": "ba", "to": "X", "preserve_formatting": True}}]})
        call = lambda: qv._patch_docx_json(package, patch)
    """),
    ("workbook sheets naming one part (sheets)", [1, 10, 100, 1_000], """
        sys.path.insert(0, str(ROOT / "tests"))
        from fixtures.xlsx_builder import PKG_REL_NS, WORKSHEET_TYPE, workbook, worksheet
        rels = f'<Relationships xmlns="{PKG_REL_NS}">' + "".join(
            f'<Relationship Id="rId{i + 1}" Type="{WORKSHEET_TYPE}" Target="worksheets/sheet1.xml"/>'
            for i in range(SIZE)) + "</Relationships>"
        # One cell and two million empty rows: 12 MB of XML to parse, a
        # one-cell table to write for each sheet.
        rows = '<row r="1"><c r="A1"><v>1</v></c></row>' + "<row/>" * 2_000_000
        data = workbook([("S0", worksheet(rows))] + [(f"S{i}", None) for i in range(1, SIZE)], rels=rels)
        call = lambda: (qv.markdown_from_bytes(data), qv.extract_tables_ir_json(data))
    """),
    ("workbook from Markdown, sheets named alike (sheets)", [5_000, 10_000, 20_000, 40_000], """
        markdown = "## Sheet: Data\\n\\n| v |\\n\\n" * SIZE
        call = lambda: qv.create_document_from_markdown(markdown, "xlsx")
    """),
    ("literal replace, search text of 1/200 of the part (part bytes)", [2_000_000, 4_000_000, 8_000_000,
                                                                       16_000_000], """
        sys.path.insert(0, str(ROOT / "tests"))
        import json
        from fixtures.patch_packages import docx_with_runs
        package = docx_with_runs([("a" * SIZE + "b", False, False)])
        patch = json.dumps({"scoped_replacements": [{"scope": "body", "replace": {
            "from": "a" * (SIZE // 200) + "b", "to": "X"}}]})
        call = lambda: qv._patch_docx_json(package, patch)
    """),
    ("1,000 replacements over one paragraph (paragraph bytes)", [250_000, 500_000, 1_000_000, 4_000_000], """
        sys.path.insert(0, str(ROOT / "tests"))
        import json
        from fixtures.patch_packages import docx_with_runs
        package = docx_with_runs([("word " * (SIZE // 5) + "target", False, False)])
        patch = json.dumps({"scoped_replacements": [{"scope": "body", "replace": {
            "from": "target", "to": "target", "preserve_formatting": True}}] * 1_000})
        call = lambda: qv._patch_docx_json(package, patch)
    """),
]

CHILD = """
import pathlib, resource, sys, time
ROOT = pathlib.Path({root!r})
import _quorvane as qv
{setup}
start = time.perf_counter()
try:
    call()
    outcome = "ok"
except ValueError as error:
    outcome = str(error)[:60]
elapsed = time.perf_counter() - start
print(elapsed, resource.getrusage(resource.RUSAGE_SELF).ru_maxrss // 1024, outcome, sep="\\t")
"""


def run(module_dir, setup, size, timeout):
    code = CHILD.format(root=str(ROOT), setup=textwrap.dedent(setup).replace("SIZE", str(size)))
    environment = dict(os.environ, PYTHONPATH=str(module_dir))
    try:
        done = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, env=environment,
                              timeout=timeout, check=True)
    except subprocess.TimeoutExpired:
        return None
    elapsed, peak, outcome = done.stdout.strip().split("\t")
    return float(elapsed), int(peak), outcome


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--module-dir", default=str(ROOT / "build" / "dev" / "python"))
    parser.add_argument("--small", action="store_true")
    parser.add_argument("--timeout", type=float, default=300)
    parser.add_argument("--case", action="append", help="run only the cases whose name starts with this")
    args = parser.parse_args()
    for name, sizes, setup in CASES:
        if args.case and not any(name.startswith(prefix) for prefix in args.case):
            continue
        print(name)
        previous = None
        for size in sizes[:3] if args.small else sizes:
            result = run(args.module_dir, setup, size, args.timeout)
            if result is None:
                print(f"  {size:>9,}  over {args.timeout:.0f} s")
                break
            elapsed, peak, outcome = result
            ratio = f"x{elapsed / previous:6.1f}" if previous else "       "
            print(f"  {size:>9,}  {elapsed:8.3f} s  {ratio}  peak {peak:5d} MiB  {outcome}")
            previous = max(elapsed, 1e-4)


if __name__ == "__main__":
    main()
