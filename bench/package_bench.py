"""Package-layer benchmark: our ZIP inflation and XML tokenizer against
Python's zipfile and xml.etree on the same generated worksheet.

    make build && python3 bench/package_bench.py [--rows N]

Not part of `make test`; timing is reported, never judged.
"""
import argparse
import io
import pathlib
import subprocess
import tempfile
import time
import xml.etree.ElementTree as ET
import zipfile

ROOT = pathlib.Path(__file__).resolve().parents[1]
BUILD = ROOT / "build" / "dev"


def column_letters(n):
    letters = ""
    while n:
        n, rem = divmod(n - 1, 26)
        letters = chr(65 + rem) + letters
    return letters


def worksheet_xml(rows, columns):
    out = io.StringIO()
    out.write('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
              '<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" '
              'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">'
              '<dimension ref="A1"/><sheetData>')
    letters = [column_letters(c + 1) for c in range(columns)]
    for r in range(1, rows + 1):
        out.write(f'<row r="{r}" spans="1:{columns}">')
        for c, letter in enumerate(letters):
            if c % 3 == 0:
                out.write(f'<c r="{letter}{r}" t="s"><v>{(r * 7 + c) % 5000}</v></c>')
            elif c % 3 == 1:
                out.write(f'<c r="{letter}{r}" s="1"><v>{r * 1.25 + c}</v></c>')
            else:
                out.write(f'<c r="{letter}{r}"><f>SUM(A{r}:B{r})</f><v>{r + c}</v></c>')
        out.write("</row>")
    out.write("</sheetData></worksheet>")
    return out.getvalue().encode()


def build_package(path, sheet):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED, compresslevel=6) as archive:
        archive.writestr("[Content_Types].xml", '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>')
        archive.writestr("xl/workbook.xml", "<workbook/>")
        archive.writestr("xl/worksheets/sheet1.xml", sheet)


def icu_libs():
    result = subprocess.run(["pkg-config", "--libs", "icu-uc"], capture_output=True, text=True, check=True)
    return result.stdout.split()


def compile_bench(out):
    library = BUILD / "core" / "libqv_core.a"
    if not library.exists():
        raise SystemExit("build first: make build")
    subprocess.run(["g++", "-std=c++2b", "-O2", f"-I{ROOT / 'core' / 'include'}", str(ROOT / "bench" / "package_bench.cpp"),
                    str(library), "-ldeflate", *icu_libs(), "-o", str(out)], check=True)


def python_peers(path, part, repeats):
    best_inflate = best_parse = float("inf")
    data = b""
    for _ in range(repeats):
        start = time.perf_counter()
        with zipfile.ZipFile(path) as archive:
            data = archive.read(part)
        best_inflate = min(best_inflate, time.perf_counter() - start)
        start = time.perf_counter()
        cells = 0
        for _event, element in ET.iterparse(io.BytesIO(data), events=("end",)):
            if element.tag.endswith("}c"):
                cells += len(element.get("r", ""))
                element.clear()
        best_parse = min(best_parse, time.perf_counter() - start)
    mb = len(data) / 1e6
    print(f"python zipfile read:          {mb / best_inflate:8.1f} MB/s")
    print(f"python xml.etree iterparse:   {mb / best_parse:8.1f} MB/s")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rows", type=int, default=120_000)
    parser.add_argument("--columns", type=int, default=12)
    parser.add_argument("--repeats", type=int, default=5)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as tmp:
        tmp = pathlib.Path(tmp)
        package = tmp / "bench.xlsx"
        build_package(package, worksheet_xml(args.rows, args.columns))
        binary = tmp / "package_bench"
        compile_bench(binary)
        print(f"package: {package.stat().st_size / 1e6:.1f} MB compressed", flush=True)
        subprocess.run([str(binary), str(package), "xl/worksheets/sheet1.xml", str(args.repeats)], check=True)
        python_peers(package, "xl/worksheets/sheet1.xml", max(1, args.repeats // 2))


if __name__ == "__main__":
    main()
