"""Writes the decoded content of every page of the given PDFs, its content
streams joined with a newline, one file per page, using the qpdf command-line
tool. The content benchmark and the content fuzz seeds read these files.

    python3 scripts/pdf_page_contents.py OUT_DIR FILE.pdf ... [--max-bytes N]

Files qpdf cannot read (an unknown password, for example) are skipped.
"""
import argparse
import base64
import json
import pathlib
import subprocess
import sys


def page_contents(pdf):
    result = subprocess.run(
        ["qpdf", "--json=2", "--json-key=pages", "--json-key=qpdf", "--json-stream-data=inline",
         "--decode-level=generalized", str(pdf)],
        capture_output=True)
    if not result.stdout:
        return
    try:
        document = json.loads(result.stdout)
    except json.JSONDecodeError:
        return
    objects = document["qpdf"][1]
    for page in document["pages"]:
        streams = []
        for reference in page["contents"]:
            stream = objects.get(f"obj:{reference}", {}).get("stream", {})
            if "data" in stream:
                streams.append(base64.b64decode(stream["data"]))
        yield page["pageposfrom1"], b"\n".join(streams)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("out_dir", type=pathlib.Path)
    parser.add_argument("pdfs", nargs="+", type=pathlib.Path)
    parser.add_argument("--max-bytes", type=int, default=0, help="skip pages larger than this (0: no limit)")
    args = parser.parse_args()
    args.out_dir.mkdir(parents=True, exist_ok=True)
    written = 0
    for pdf in args.pdfs:
        for number, content in page_contents(pdf):
            if not content or (args.max_bytes and len(content) > args.max_bytes):
                continue
            (args.out_dir / f"{pdf.stem}-p{number}.content").write_bytes(content)
            written += 1
    print(f"{written} page contents written to {args.out_dir}", file=sys.stderr)


if __name__ == "__main__":
    main()
