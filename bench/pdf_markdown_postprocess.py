"""Linear time of the PDF Markdown clean-up: the seven passes over texts of
6.25, 12.5, 25 and 50 MB, once of ordinary Markdown (paragraphs, dot
leaders, spaced hyphens, page numbers, web addresses) and once of text shaped
against the three patterns (long dot runs, addresses without a valid last
character, unmatched brackets, hyphen chains). Seconds per MB must stay flat
as the size doubles. Python's `re` running the same three patterns over the
same texts is the peer in the same run.

    make build && python3 bench/pdf_markdown_postprocess.py [--max-mb 50]
"""
import argparse
import pathlib
import re
import subprocess
import tempfile
import time

from _cpp_bench import compile_bench


PARAGRAPH = (
    "The well - known harbour of S\u00e3o - Paulo is described at https://example.org/harbour/history. "
    "See [the map](https://example.org/map) and (http://example.com/a,b) for more.  Two  spaces  here.\n"
    "Contents........12\nIntroduction .... 3\n\n42\n\n---\n"
    "- a list item  with   spaces\n    indented code  line\n\n\n\n"
)
HOSTILE = "http://.....,;;;" + "[" + "a - " * 8 + "." * 64 + "https://" + "x" * 3 + ",,,;" * 8 + " \n"


def python_peer(text):
    """The three patterns with Python's `re` (passes 1, 2 and 4 only)."""
    letters = "a-zA-Z\u00e1\u00e0\u00e2\u00e3\u00e9\u00e8\u00ea\u00ed\u00ef\u00f3\u00f4\u00f5\u00f6\u00fa\u00e7\u00f1" \
              "\u00c1\u00c0\u00c2\u00c3\u00c9\u00c8\u00ca\u00cd\u00cf\u00d3\u00d4\u00d5\u00d6\u00da\u00c7\u00d1"
    start = time.perf_counter()
    text = re.sub(r"\.{4,}", " ... ", text)
    text = re.sub(f"([{letters}]) - ([{letters}])", r"\1-\2", text)
    text = re.sub(r"https?://[^\s<>\)\]]+[^\s<>\)\]\.\,;]", lambda m: f"[{m[0]}]({m[0]})", text)
    return time.perf_counter() - start


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--max-mb", type=float, default=50.0)
    parser.add_argument("--repeats", type=int, default=3)
    args = parser.parse_args()
    sizes = [args.max_mb / 8, args.max_mb / 4, args.max_mb / 2, args.max_mb]
    with tempfile.TemporaryDirectory() as tmp:
        tmp = pathlib.Path(tmp)
        binary = tmp / "bench"
        compile_bench("pdf_markdown_postprocess.cpp", binary, ["pdf", "core"], includes=["pdf"],
                      packages=["libpcre2-8", "icu-uc"])
        for name, unit in (("ordinary", PARAGRAPH), ("hostile", HOSTILE)):
            print(f"{name} text:")
            for mb in sizes:
                size = int(mb * 1e6)
                text = (unit * (size // len(unit.encode()) + 1))
                path = tmp / f"{name}.md"
                path.write_text(text, encoding="utf-8")
                result = subprocess.run([str(binary), str(path), str(args.repeats)], capture_output=True, text=True,
                                        check=True).stdout.strip()
                seconds = float(result.split()[2])
                peer = python_peer(text)
                real_mb = path.stat().st_size / 1e6
                print(f"  {real_mb:7.2f} MB  ours {seconds:7.3f} s ({seconds / real_mb * 1000:6.2f} ms/MB)"
                      f"  python re (3 patterns) {peer:7.3f} s ({peer / real_mb * 1000:6.2f} ms/MB)"
                      f"  re/ours {peer / seconds:5.2f}x", flush=True)


if __name__ == "__main__":
    main()
