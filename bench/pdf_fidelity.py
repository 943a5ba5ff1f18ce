"""Fidelity of our PDF Markdown beside pymupdf4llm's, per file, on the same
files in one run (printed by bench/pdf_icdar_structure.py with the ICDAR
structure scores):

* words against `pdftotext` on the text PDFs, with the measure of
  bench/pdf_peers.py (words are runs of letters and digits, NFKC-normalised
  and case folded, over the whole document; recall counts the reference
  words present as a multiset; order counts the words in the matching
  blocks of the two word sequences). Beside it, the order by the other method of
  tests/pdf_text_tool.py (the k-th occurrence of a word paired with its k-th
  occurrence, then the longest increasing run of paired positions), and
  the test's own figure for our text items (whitespace-separated words,
  page by page, from the text-item dump tool), so the measures can be set
  side by side;
* cells against the CSV references, with the measure of
  tests/pdf_table_agreement.py (rows aligned, cells in order; the figure the
  tests' floors use; here the table cells of both tools are also freed of
  emphasis around the whole cell and of backslash escapes, see
  pdf_icdar_structure.py), and the looser one of bench/pdf_peers.py (a truth
  cell counts when any table cell of the document has its text).

Each conversion runs in a fresh process with a time limit (pymupdf4llm
does not finish some damaged files), and each document is converted once per
tool and run.
"""
import collections
import os
import pathlib
import subprocess
import sys
import tempfile

ROOT = pathlib.Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tests"))
sys.path.insert(0, str(ROOT / "bench"))

import pdf_peers  # noqa: E402
import pdf_table_agreement  # noqa: E402
import pdf_text_tool  # noqa: E402

TOOLS = ("quorvane", "pymupdf4llm")
TIMEOUT_S = 120

CONVERT = r"""
import sys
tool, path = sys.argv[1], sys.argv[2]
if tool == "quorvane":
    import _quorvane
    markdown = _quorvane.markdown_from_bytes(open(path, "rb").read())
else:
    import pymupdf4llm
    markdown = pymupdf4llm.to_markdown(path, show_progress=False)
sys.stdout.buffer.write(markdown.encode("utf-8"))
"""


def uptime():
    one, five, fifteen = os.getloadavg()
    return f"load average {one:.1f}, {five:.1f}, {fifteen:.1f}"


class MarkdownCache:
    """A tool's Markdown of a file, or None when it fails or runs out of time."""

    def __init__(self):
        self._done = {}

    def __call__(self, tool, path):
        key = (tool, str(path))
        if key not in self._done:
            self._done[key] = _convert(tool, path)
        return self._done[key]


def _convert(tool, path):
    environment = dict(os.environ, PYTHONPATH=str(ROOT / "build" / "dev" / "python"))
    try:
        done = subprocess.run([sys.executable, "-c", CONVERT, tool, str(path)], capture_output=True,
                              env=environment, timeout=TIMEOUT_S, check=True)
    except (subprocess.TimeoutExpired, subprocess.CalledProcessError):
        return None
    return done.stdout.decode("utf-8", "replace")


def order_by_increasing_run(reference, candidate):
    """Share of the reference words in order, by the pairing of
    tests/pdf_text_tool.py (k-th occurrence to k-th occurrence, longest
    increasing run of the paired positions)."""
    paired = pdf_text_tool.paired_positions(reference, candidate)
    return pdf_text_tool._longest_increasing(paired) / len(reference)


def _item_scores(tool, path):
    """The word test's own figures for our text items: (recall, order)."""
    pages, _ = pdf_text_tool.our_pages(tool, path)
    candidate = {page: "\n".join(texts) for page, texts in pages.items()}
    total, found, ordered = pdf_text_tool.compare(pdf_text_tool.pdftotext_pages(path), candidate)
    return (found / total, ordered / total) if total else None


def text_report(corpus, max_pages, markdown_of, tools):
    files = [p for p in pdf_peers.bench_files(corpus, max_pages) if p.name.startswith(pdf_peers.TEXT_PREFIXES)]
    with tempfile.TemporaryDirectory() as folder:
        dump_tool = pdf_text_tool.build_dump_tool(pathlib.Path(folder) / "pdf_text_dump")
        lines = [f"words against pdftotext on the {len(files)} text PDFs of at most {max_pages} pages: "
                 "recall / order (matching blocks) / order (increasing run)"]
        header = "| file | " + " | ".join(f"{tool} recall | order | order LIS" for tool in tools)
        lines.append(header + " | our items recall | order (word test) |")
        lines.append("|---|" + "---:|---:|---:|" * len(tools) + "---:|---:|")
        sums = collections.defaultdict(list)
        for path in files:
            reference = pdf_peers.pdftotext_words(path)
            if not reference:
                continue
            cells = []
            for tool in tools:
                markdown = markdown_of(tool, path)
                if markdown is None:
                    cells.append("failed | | ")
                    continue
                candidate = pdf_peers.words(markdown)
                recall, order = pdf_peers.recall_and_order(reference, candidate)
                lis = order_by_increasing_run(reference, candidate)
                for name, value in (("recall", recall), ("order", order), ("lis", lis)):
                    sums[(tool, name)].append(value)
                cells.append(f"{recall:.3f} | {order:.3f} | {lis:.3f}")
            items = _item_scores(dump_tool, path) if dump_tool else None
            if items:
                sums[("items", "recall")].append(items[0])
                sums[("items", "order")].append(items[1])
            item_cells = f"{items[0]:.3f} | {items[1]:.3f}" if items else "- | -"
            lines.append(f"| {path.name} | " + " | ".join(cells) + f" | {item_cells} |")
        means = [" | ".join(f"{_mean(sums[(tool, name)]):.3f}" for name in ("recall", "order", "lis")) for tool in tools]
        lines.append("| **mean** | " + " | ".join(means)
                     + f" | {_mean(sums[('items', 'recall')]):.3f} | {_mean(sums[('items', 'order')]):.3f} |")
    return lines


def csv_report(corpus, markdown_of, tools, table_rows):
    """`table_rows` reads the rows of a Markdown's pipe tables (the ICDAR
    script's reader, which frees cells of emphasis and escapes)."""
    lines = ["cells against the CSV references: aligned rows (the tests' measure) / anywhere in a table (pdf_peers.py)"]
    lines.append("| file | cells | " + " | ".join(f"{tool} aligned | anywhere" for tool in tools) + " |")
    lines.append("|---|---:|" + "---:|---:|" * len(tools))
    sums = collections.defaultdict(list)
    for pdf, reference in pdf_table_agreement.reference_files(corpus):
        truth = pdf_table_agreement.read_reference_rows(reference)
        total = sum(1 for row in truth for cell in row if cell)
        cells = []
        for tool in tools:
            markdown = markdown_of(tool, pdf)
            if markdown is None:
                cells.append("failed | ")
                continue
            matched, _ = pdf_table_agreement.agreement(
                truth, table_rows(markdown))
            anywhere = pdf_peers.cell_agreement(markdown, reference)
            sums[(tool, "aligned")].append(matched / total)
            sums[(tool, "anywhere")].append(anywhere)
            cells.append(f"{matched / total:.3f} | {anywhere:.3f}")
        lines.append(f"| {pdf.name} | {total} | " + " | ".join(cells) + " |")
    means = [f"{_mean(sums[(tool, 'aligned')]):.3f} | {_mean(sums[(tool, 'anywhere')]):.3f}" for tool in tools]
    lines.append("| **mean** | | " + " | ".join(means) + " |")
    return lines


def _mean(values):
    return sum(values) / len(values) if values else float("nan")
