"""extract_tables_ir_json against python-calamine and openpyxl (read-only)
reading the same large workbooks to Python values, in one run.

    python3 bench/xlsx_tables.py [--repeat N] [--cells N]

The peers (python-calamine, openpyxl, orjson) are installed into bench/.venv
when the running interpreter lacks them; the module is taken from
build/dev/python (run `make build` first). Each reader runs in a fresh
process, so its peak memory (maximum resident set size) is its own.

Readers:
  ours         extract_tables_ir_json: the tables IR as a JSON str
  ours+json    the same, parsed with json.loads
  ours+orjson  the same, parsed with orjson.loads
  calamine     CalamineWorkbook.from_filelike, every sheet's to_python()
  openpyxl     load_workbook(read_only=True, data_only=True), every row's values
"""
import argparse
import datetime
import io
import json
import os
import pathlib
import random
import resource
import subprocess
import sys
import tempfile
import time
import zipfile

ROOT = pathlib.Path(__file__).resolve().parents[1]
CORPUS = pathlib.Path(os.environ.get("QUORVANE_CORPUS") or ROOT.parent / "shared" / "corpus") / "xlsx"
VENV = ROOT / "bench" / ".venv"
PEERS = ["python-calamine", "openpyxl", "orjson"]
READERS = ["ours", "ours+json", "ours+orjson", "calamine", "openpyxl"]


def peers_missing():
    missing = []
    for module, package in [("python_calamine", "python-calamine"), ("openpyxl", "openpyxl"), ("orjson", "orjson")]:
        try:
            __import__(module)
        except ImportError:
            missing.append(package)
    return missing


def ensure_peers():
    """Installs missing peers into bench/.venv (re-running the script there
    when it runs under another interpreter)."""
    missing = peers_missing()
    if not missing:
        return
    if pathlib.Path(sys.prefix).resolve() == VENV.resolve():
        subprocess.run([sys.executable, "-m", "pip", "install", "-q", *missing], check=True)
        return
    python = VENV / "bin" / "python"
    if not python.exists():
        subprocess.run([sys.executable, "-m", "venv", str(VENV)], check=True)
    subprocess.run([str(python), "-m", "pip", "install", "-q", *PEERS], check=True)
    os.execv(str(python), [str(python), *sys.argv])


# --- workbooks --------------------------------------------------------------

MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"


def column_letters(n):
    letters = ""
    while n:
        n, r = divmod(n - 1, 26)
        letters = chr(65 + r) + letters
    return letters


def generated_workbook(cells, columns=20):
    """One sheet of mixed cells: numbers, shared strings, dates, booleans, formulas."""
    rng = random.Random(7)
    words = [f"item {i} \u00e9t\u00e9" for i in range(2000)]
    rows = []
    for r in range(1, cells // columns + 1):
        parts = []
        for c in range(1, columns + 1):
            ref = f"{column_letters(c)}{r}"
            kind = c % 5
            if kind == 0:
                parts.append(f'<c r="{ref}" t="s"><v>{rng.randrange(len(words))}</v></c>')
            elif kind == 1:
                parts.append(f'<c r="{ref}" s="1"><v>{40000 + rng.random() * 9000:.6f}</v></c>')
            elif kind == 2:
                parts.append(f'<c r="{ref}" t="b"><v>{rng.randrange(2)}</v></c>')
            elif kind == 3:
                parts.append(f'<c r="{ref}"><f>A{r}*2</f><v>{rng.randrange(10**6)}</v></c>')
            else:
                parts.append(f'<c r="{ref}" s="2"><v>{rng.uniform(-1e6, 1e6):.4f}</v></c>')
        rows.append(f'<row r="{r}">{"".join(parts)}</row>')
    sheet = f'<worksheet xmlns="{MAIN}"><sheetData>{"".join(rows)}</sheetData></worksheet>'
    strings = "".join(f"<si><t>{w}</t></si>" for w in words)
    parts = {
        "[Content_Types].xml": '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
        '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
        '<Default Extension="xml" ContentType="application/xml"/>'
        '<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>'
        '<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>'
        '<Override PartName="/xl/sharedStrings.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/>'
        '<Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>'
        "</Types>",
        "_rels/.rels": '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        f'<Relationship Id="rId1" Type="{REL}/officeDocument" Target="xl/workbook.xml"/></Relationships>',
        "xl/workbook.xml": f'<workbook xmlns="{MAIN}" xmlns:r="{REL}"><sheets>'
        '<sheet name="Data" sheetId="1" r:id="rId1"/></sheets></workbook>',
        "xl/_rels/workbook.xml.rels": '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        f'<Relationship Id="rId1" Type="{REL}/worksheet" Target="worksheets/sheet1.xml"/>'
        f'<Relationship Id="rId2" Type="{REL}/sharedStrings" Target="sharedStrings.xml"/>'
        f'<Relationship Id="rId3" Type="{REL}/styles" Target="styles.xml"/></Relationships>',
        "xl/worksheets/sheet1.xml": sheet,
        "xl/sharedStrings.xml": f'<sst xmlns="{MAIN}">{strings}</sst>',
        "xl/styles.xml": f'<styleSheet xmlns="{MAIN}"><numFmts><numFmt numFmtId="164" formatCode="yyyy-mm-dd hh:mm"/>'
        '</numFmts><fonts count="1"><font/></fonts><fills count="1"><fill><patternFill patternType="none"/></fill></fills>'
        '<borders count="1"><border/></borders>'
        '<cellStyleXfs count="1"><xf/></cellStyleXfs><cellXfs count="3"><xf numFmtId="0"/>'
        '<xf numFmtId="164" applyNumberFormat="1"/><xf numFmtId="4" applyNumberFormat="1"/></cellXfs></styleSheet>',
    }
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", zipfile.ZIP_DEFLATED) as archive:
        for name, text in parts.items():
            archive.writestr(name, text)
    return buffer.getvalue()


def workbooks(cells):
    found = [p for p in sorted(CORPUS.glob("large-*.xlsx"))]
    generated = pathlib.Path(tempfile.gettempdir()) / f"quorvane-bench-mixed-{cells}.xlsx"
    if not generated.exists():
        generated.write_bytes(generated_workbook(cells))
    return found + [generated]


# --- readers (each run in its own process) ----------------------------------

def read_ours(data, parse=None):
    import _quorvane

    text = _quorvane.extract_tables_ir_json(data)
    return parse(text) if parse else text


def read_calamine(data):
    import python_calamine

    workbook = python_calamine.CalamineWorkbook.from_filelike(io.BytesIO(data))
    return [workbook.get_sheet_by_name(name).to_python() for name in workbook.sheet_names]


def read_openpyxl(data):
    import openpyxl

    workbook = openpyxl.load_workbook(io.BytesIO(data), read_only=True, data_only=True)
    result = [[list(row) for row in sheet.iter_rows(values_only=True)] for sheet in workbook.worksheets]
    workbook.close()
    return result


def reader_function(name):
    if name == "ours":
        return read_ours
    if name == "ours+json":
        return lambda data: read_ours(data, json.loads)
    if name == "ours+orjson":
        import orjson

        return lambda data: read_ours(data, orjson.loads)
    if name == "calamine":
        return read_calamine
    return read_openpyxl


def run_one(reader, path, repeat):
    """Best time of `repeat` runs and the process's peak memory, as JSON."""
    data = pathlib.Path(path).read_bytes()
    function = reader_function(reader)
    best = float("inf")
    for _ in range(repeat):
        started = time.perf_counter()
        result = function(data)
        best = min(best, time.perf_counter() - started)
        del result
    print(json.dumps({"seconds": best, "peak_mib": peak_resident_mib()}))


def peak_resident_mib():
    """The process's peak resident memory. (ru_maxrss would carry over the
    parent's peak through fork; VmHWM starts afresh with the new program.)"""
    for line in pathlib.Path("/proc/self/status").read_text().splitlines():
        if line.startswith("VmHWM:"):
            return int(line.split()[1]) / 1024
    return resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024


def measure(reader, path, repeat):
    environment = dict(os.environ)
    environment["PYTHONPATH"] = os.pathsep.join(
        filter(None, [str(ROOT / "build" / "dev" / "python"), environment.get("PYTHONPATH")]))
    output = subprocess.run([sys.executable, __file__, "--one", reader, str(path), "--repeat", str(repeat)],
                            check=True, capture_output=True, text=True, env=environment).stdout
    return json.loads(output.strip().splitlines()[-1])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--cells", type=int, default=1_000_000, help="cells of the generated workbook")
    parser.add_argument("--one", nargs=2, metavar=("READER", "FILE"), help=argparse.SUPPRESS)
    args = parser.parse_args()
    if args.one:
        run_one(args.one[0], args.one[1], args.repeat)
        return
    ensure_peers()
    print(f"{'workbook':36} {'reader':12} {'seconds':>8} {'peak MiB':>9} {'peer/ours':>10} {'peer/ours+json':>15}")
    summary = []
    for path in workbooks(args.cells):
        results = {reader: measure(reader, path, args.repeat) for reader in READERS}
        ours, ours_json = results["ours"]["seconds"], results["ours+json"]["seconds"]
        for reader in READERS:
            r = results[reader]
            ratios = ""
            if reader in ("calamine", "openpyxl"):
                ratios = f"{r['seconds'] / ours:10.2f} {r['seconds'] / ours_json:15.2f}"
            print(f"{path.name:36} {reader:12} {r['seconds']:8.3f} {r['peak_mib']:9.1f} {ratios}")
            if reader in ("calamine", "openpyxl"):
                summary.append(f"{path.name}: {reader} / extract_tables_ir_json ratio {r['seconds'] / ours:.2f}x "
                               f"(with json.loads: {r['seconds'] / ours_json:.2f})")
        print()
    print("\n".join(summary))


if __name__ == "__main__":
    main()
