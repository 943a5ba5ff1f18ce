"""Content tokenizer benchmark: MB/s of decoded page content of the corpus
PDFs through tokenize_content (and through comment stripping plus
tokenizing, the page set-up's path), and through the classification's
operator scan, beside a loop that makes one comparison per byte, for scale. The decoded contents are read with the qpdf
tool, so the reader's own decoding is not part of the figure.

    make build && python3 bench/pdf_content.py [--repeats N] [--corpus DIR] [--callgrind]

With --callgrind nothing is timed: one pass of tokenize_content and one of
scan_content_operators over every page run under valgrind's callgrind, which
counts the instructions each takes (the same count whatever else the machine
runs), reported per byte.

Not part of `make test`; timing is reported, never judged.
"""
import argparse
import os
import pathlib
import subprocess
import sys
import tempfile

from _cpp_bench import compile_bench

ROOT = pathlib.Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "scripts"))
from pdf_page_contents import page_contents  # noqa: E402


def count_instructions(binary, contents, tmp):
    size = sum(path.stat().st_size for path in contents.iterdir())
    for function in ("tokenize_content", "scan_content_operators"):
        out = tmp / f"callgrind.{function}.out"
        subprocess.run(["valgrind", "--tool=callgrind", f"--toggle-collect=folioscope::{function}*",
                        f"--callgrind-out-file={out}", str(binary), str(contents), "0"], check=True,
                       stderr=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
        summary = next(line for line in out.read_text().splitlines() if line.startswith("summary:"))
        instructions = int(summary.split()[1])
        print(f"{function}: {instructions:,} instructions over {size:,} bytes, "
              f"{instructions / size:.1f} instructions per byte")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--repeats", type=int, default=5)
    parser.add_argument("--callgrind", action="store_true", help="count instructions instead of timing")
    parser.add_argument("--corpus", type=pathlib.Path,
                        default=pathlib.Path(os.environ.get("QUORVANE_CORPUS", ROOT.parent / "shared" / "corpus")))
    args = parser.parse_args()
    pdfs = sorted((args.corpus / "pdf").glob("*.pdf"))
    if not pdfs:
        raise SystemExit(f"no PDFs in {args.corpus / 'pdf'}")
    with tempfile.TemporaryDirectory() as tmp:
        tmp = pathlib.Path(tmp)
        contents = tmp / "contents"
        contents.mkdir()
        for pdf in pdfs:
            for number, content in page_contents(pdf):
                if content:
                    (contents / f"{pdf.stem}-p{number}.content").write_bytes(content)
        binary = tmp / "pdf_content_bench"
        compile_bench("pdf_content_bench.cpp", binary, ["pdf", "core"], flags=["-ffp-contract=off"],
                      packages=["icu-uc"], link=["-lqpdf", "-ldeflate", "-lfreetype"])
        print(f"{len(pdfs)} corpus PDFs")
        sys.stdout.flush()
        if args.callgrind:
            count_instructions(binary, contents, tmp)
        else:
            subprocess.run([str(binary), str(contents), str(args.repeats)], check=True)


if __name__ == "__main__":
    main()
