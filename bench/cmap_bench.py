"""Character-map benchmark: load time of the four collections' binary
CID-to-Unicode files and of a large predefined CMap, and lookups per second
of lookup_unicode, beside plain Python doing the same from the text CMaps
(a regex parse and dict lookups) as a point of comparison.

    make build && python3 bench/cmap_bench.py [--repeats N]

Not part of `make test`; timing is reported, never judged.
"""
import argparse
import pathlib
import random
import re
import subprocess
import tempfile
import time

from _cpp_bench import compile_bench

ROOT = pathlib.Path(__file__).resolve().parents[1]
TEXT_CMAPS = ROOT / "tests" / "fixtures" / "cmap"


def python_text_cmap(path):
    """CID -> str from a text CMap's bfchar and bfrange blocks."""
    text = path.read_text(encoding="latin-1")
    table = {}
    for block in re.findall(r"beginbfchar(.*?)endbfchar", text, re.S):
        for src, dst in re.findall(r"<([0-9a-fA-F]+)>\s*<([0-9a-fA-F]+)>", block):
            table[int(src, 16)] = bytes.fromhex(dst).decode("utf-16-be", "replace")
    for block in re.findall(r"beginbfrange(.*?)endbfrange", text, re.S):
        for low, high, dst in re.findall(r"<([0-9a-fA-F]+)>\s*<([0-9a-fA-F]+)>\s*<([0-9a-fA-F]+)>", block):
            start = int(dst, 16)
            for k in range(int(high, 16) - int(low, 16) + 1):
                table[int(low, 16) + k] = chr(start + k) if start + k < 0x110000 else ""
    return table


def python_peer(repeats):
    """Load time per ordering (us) and lookups per second (millions)."""
    loads = {}
    for ordering in ("CNS1", "GB1", "Japan1", "Korea1"):
        path = TEXT_CMAPS / f"Adobe-{ordering}-UCS2"
        best = float("inf")
        for _ in range(max(1, repeats // 50)):
            start = time.perf_counter()
            table = python_text_cmap(path)
            best = min(best, time.perf_counter() - start)
        print(f"python text-CMap parse {ordering:<8} {best * 1e6:10.1f} us  ({len(table)} entries)")
        loads[ordering] = best * 1e6
    table = python_text_cmap(TEXT_CMAPS / "Adobe-Japan1-UCS2")
    rng = random.Random(12345)
    codes = [rng.randrange(65536) for _ in range(1 << 20)]
    start = time.perf_counter()
    total = 0
    get = table.get
    for code in codes:
        text = get(code)
        if text:
            total += len(text)
    seconds = time.perf_counter() - start
    rate = len(codes) / seconds / 1e6
    print(f"python dict.get Adobe-Japan1-UCS2 CIDs {rate:8.1f} M lookups/s")
    return loads, rate


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--repeats", type=int, default=200)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as tmp:
        binary = pathlib.Path(tmp) / "cmap_bench"
        compile_bench("cmap_bench.cpp", binary, ["pdf", "core"], packages=["icu-uc"])
        ours = subprocess.run([str(binary), str(ROOT / "pdf" / "external" / "bcmaps"), str(args.repeats)],
                              check=True, capture_output=True, text=True).stdout
    print(ours, end="")
    loads, rate = python_peer(args.repeats)
    for line in ours.splitlines():
        words = line.split()
        if words[0] == "load_ucs2_bcmap":
            print(f"{words[1]}: python text-CMap parse / load_ucs2_bcmap ratio {loads[words[1]] / float(words[2]):.1f}x")
        elif words[0] == "lookup_unicode" and "Japan1" in line:
            print(f"Japan1 CIDs: lookup_unicode / python dict.get ratio {float(words[3]) / rate:.1f}x")


if __name__ == "__main__":
    main()
