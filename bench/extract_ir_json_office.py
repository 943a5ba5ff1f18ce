"""extract_ir_json on the corpus's DOCX and PPTX files against python-docx and
python-pptx reading the same texts, in one run.

    PYTHONPATH=build/dev/python python3 bench/extract_ir_json_office.py [--repeat N]

Prints, per format, the total time of each side and the ratio (peer / ours).
"""
import argparse
import io
import os
import pathlib
import sys
import time

import docx
import pptx
from pptx.enum.shapes import MSO_SHAPE_TYPE

import _quorvane

CORPUS = pathlib.Path(os.environ.get("QUORVANE_CORPUS") or pathlib.Path(__file__).resolve().parents[2] / "shared" / "corpus")


def files(kind):
    folder = CORPUS / kind
    return sorted(p for p in folder.iterdir() if p.is_file() and p.suffix == "." + kind)


def python_docx_texts(data):
    document = docx.Document(io.BytesIO(data))
    texts = [p.text for p in document.paragraphs]
    for table in document.tables:
        for row in table.rows:
            for cell in row.cells:
                texts += [p.text for p in cell.paragraphs]
    for section in document.sections:
        for story in (section.header, section.footer):
            texts += [p.text for p in story.paragraphs]
    return texts


def shape_texts(shapes, texts):
    for shape in shapes:
        if shape.shape_type == MSO_SHAPE_TYPE.GROUP:
            shape_texts(shape.shapes, texts)
        elif shape.has_text_frame:
            texts += [p.text for p in shape.text_frame.paragraphs]
        elif getattr(shape, "has_table", False) and shape.has_table:
            for row in shape.table.rows:
                for cell in row.cells:
                    texts += [p.text for p in cell.text_frame.paragraphs]


def python_pptx_texts(data):
    texts = []
    for slide in pptx.Presentation(io.BytesIO(data)).slides:
        shape_texts(slide.shapes, texts)
        if slide.has_notes_slide:
            shape_texts(slide.notes_slide.shapes, texts)
    return texts


def timed(function, documents, repeat):
    best = float("inf")
    for _ in range(repeat):
        start = time.perf_counter()
        for data in documents:
            function(data)
        best = min(best, time.perf_counter() - start)
    return best


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--repeat", type=int, default=5, help="runs per side; the best is kept")
    args = parser.parse_args()
    peers = {"docx": ("python-docx", python_docx_texts), "pptx": ("python-pptx", python_pptx_texts)}
    for kind, (peer_name, peer) in peers.items():
        documents = []
        for path in files(kind):
            data = path.read_bytes()
            try:
                peer(data)
            except Exception as error:  # the peer cannot read every file (Strict OOXML)
                print(f"  skipped {path.name}: {peer_name} fails ({type(error).__name__})", file=sys.stderr)
                continue
            documents.append(data)
        ours = timed(lambda d: _quorvane.extract_ir_json(d, format=kind), documents, args.repeat)
        theirs = timed(peer, documents, args.repeat)
        size = sum(len(d) for d in documents) / 1e6
        print(f"{kind}: {len(documents)} files, {size:.1f} MB: extract_ir_json {ours * 1e3:.1f} ms, "
              f"{peer_name} {theirs * 1e3:.1f} ms, ratio {theirs / ours:.1f}x")


if __name__ == "__main__":
    main()
