"""PDF conversion beside the tools users would pick instead, in one run:

- speed: pages per second and peak memory of markdown_from_bytes (tables and
  headers on, its defaults) over the corpus PDFs, beside pymupdf4llm
  (to_markdown), pdfplumber (extract_text per page), pypdfium2 (text of
  every page) and `pdftotext -layout`; each tool reads each file in a fresh
  process, so peak memory is its own (the most over the files), and the
  figures cover the files every tool read. The timer covers the first call
  on the file only: the library is imported before the timer starts (for
  every tool alike), so what it sets up on its first call (tables built on
  first use, caches) counts, but the interpreter's import does not; the
  tools take turns file by file, so the machine's changes of speed during
  the run reach them alike; beside the wall-clock rate, the rate per
  processor second (each call's CPU time, its child processes' included):
  on a loaded machine a call's wall time also holds the time it waited for
  a core, which does not scale with the tool's own work, so only the CPU
  column of a loaded run compares with a quiet run's figures; beside it,
  the median over the files of each peer's seconds over ours (wall and
  CPU), over every file and over those of at most --batch-max-pages pages,
  so that a few long files do not decide the comparison;
  `pdftotext` is a program, so its time is that of running it, start-up
  included;
- markdown_from_bytes_batch with 1, 2, 4 and 8 workers, over the same files
  and over those of at most --batch-max-pages pages, each beside the most
  that w workers can gain over one: a batch takes at least as long as its
  longest document, so the speed-up is at most min(w, total / longest),
  with the documents timed one by one in the same process, and beside the
  machine's own ceiling: the speed-up w processes of pure arithmetic reach
  on it in the same run;
- fidelity: word recall and word order against `pdftotext` on the text
  PDFs, and table cell agreement against the ground-truth CSVs, ours beside
  pymupdf4llm's.

    make build && bench/.venv/bin/python bench/pdf_peers.py [--corpus DIR] [--max-pages N]
        [--fidelity-max-pages N] [--batch-max-pages N] [--tools quorvane,pypdfium2,...] [--no-fidelity] [--module-dir DIR]

Without --max-pages every readable corpus PDF is timed; a file a tool does
not finish within FILE_TIMEOUT_S counts as one it cannot read.

The peers come from bench/.venv (`make bench` installs them). Timing is
reported, never judged.
"""
import argparse
import collections
import csv
import difflib
import json
import os
import pathlib
import re
import subprocess
import sys
import time
import unicodedata

ROOT = pathlib.Path(__file__).resolve().parents[1]
DEFAULT_CORPUS = pathlib.Path(os.environ.get("QUORVANE_CORPUS") or ROOT.parent / "shared" / "corpus") / "pdf"
UNREADABLE = ("encrypted-user-password-required", "broken-xref-real-8p")
TEXT_PREFIXES = ("text-", "twocol-", "threecol-", "tagged-", "fonts-", "links-", "long-")

# Each tool as code run in a fresh interpreter over the file named on its
# command line: it imports the tool's library only (so no other library
# adds to its memory), starts the timer, makes one call and prints one JSON
# line (seconds, ok), then one with its peak memory.
WORKER = r"""
import json, resource, subprocess, sys, time
tool, path, warm = sys.argv[1], sys.argv[2], sys.argv[3] == "warm"

if tool == "quorvane":
    import _quorvane
elif tool == "pymupdf4llm":
    import pymupdf4llm
elif tool == "pdfplumber":
    import pdfplumber
elif tool == "pypdfium2":
    import pypdfium2

def run():
    if tool == "quorvane":
        _quorvane.markdown_from_bytes(open(path, "rb").read())
    elif tool == "pymupdf4llm":
        pymupdf4llm.to_markdown(path, show_progress=False)
    elif tool == "pdfplumber":
        with pdfplumber.open(path) as document:
            for page in document.pages:
                page.extract_text()
    elif tool == "pypdfium2":
        document = pypdfium2.PdfDocument(path)
        for page in document:
            page.get_textpage().get_text_range()
    elif tool == "pdftotext":
        subprocess.run(["pdftotext", "-layout", path, "-"], capture_output=True, check=True)

if warm:
    # A long-running process: the call is made once untimed, so what the
    # library sets up on first use is not counted.
    try:
        run()
    except Exception:
        pass
def children_cpu():
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime

start = time.perf_counter()
cpu_start = time.process_time() + children_cpu()
try:
    run()
    ok = True
except Exception:
    ok = False
print(json.dumps({"seconds": time.perf_counter() - start, "cpu_seconds": time.process_time() + children_cpu() - cpu_start,
                  "ok": ok}))
own = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
children = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
print(json.dumps({"peak_mb": max(own, children) / 1024}))
"""

TOOLS = ("quorvane", "pymupdf4llm", "pdfplumber", "pypdfium2", "pdftotext")


# Where the module is taken from (--module-dir); a copy of the build lets a
# long run go on while the checkout is rebuilt.
MODULE_DIR = ROOT / "build" / "dev" / "python"


def env():
    return dict(os.environ, PYTHONPATH=str(MODULE_DIR))


def page_count(path):
    import pypdfium2
    return len(pypdfium2.PdfDocument(str(path)))


def bench_files(corpus, max_pages):
    """The corpus PDFs of at most max_pages pages (all when None), with
    their page counts as pypdfium2 reads them."""
    files = {}
    for path in sorted(corpus.glob("*.pdf")):
        if path.stem in UNREADABLE:
            continue
        try:
            pages = page_count(path)
        except Exception:
            continue
        if max_pages is None or pages <= max_pages:
            files[path] = pages
    return files


# A file a tool takes longer than this on counts as one it cannot read (a
# peer hangs on one of the damaged corpus files).
FILE_TIMEOUT_S = 120


# --warm: each file's timed call is the second one in its process.
WARM = False


def run_file(tool, path):
    """One file read by one tool in a fresh process: its seconds and whether
    it was read, and the process's peak memory (None when it failed)."""
    try:
        mode = "warm" if WARM else "cold"
        done = subprocess.run([sys.executable, "-c", WORKER, tool, path, mode], capture_output=True, text=True,
                              env=env(), check=True, timeout=FILE_TIMEOUT_S)
    except (subprocess.TimeoutExpired, subprocess.CalledProcessError):
        return {"seconds": 0.0, "cpu_seconds": 0.0, "ok": False}, None
    lines = [json.loads(line) for line in done.stdout.splitlines() if line.startswith("{")]
    return lines[0], lines[-1]["peak_mb"]


def speed(files, tools):
    """Each file read by every tool, the tools one after another on the same
    file (their order turning from file to file), so a change in the
    machine's speed during the run reaches every tool alike; then each
    tool's pages per second over the files every tool read, and its peak
    memory."""
    per_file = {tool: {} for tool in tools}
    peaks = {tool: 0.0 for tool in tools}
    for turn, path in enumerate(map(str, files)):
        for tool in tools[turn % len(tools):] + tools[:turn % len(tools)]:
            result, peak = run_file(tool, path)
            per_file[tool][path] = result
            if peak is not None:
                peaks[tool] = max(peaks[tool], peak)
    common = [p for p in files if all(per_file[t][str(p)]["ok"] for t in tools)]
    pages = sum(files[p] for p in common)
    rows = {}
    for tool in tools:
        seconds = sum(per_file[tool][str(p)]["seconds"] for p in common)
        cpu_seconds = sum(per_file[tool][str(p)]["cpu_seconds"] for p in common)
        rows[tool] = (pages / seconds, pages / cpu_seconds, peaks[tool])
    unread = {tool: [pathlib.Path(p).name for p, r in per_file[tool].items() if not r["ok"]] for tool in tools}
    return rows, len(common), pages, common, unread, per_file


def median(values):
    ordered = sorted(values)
    if not ordered:
        return float("nan")
    middle = len(ordered) // 2
    return ordered[middle] if len(ordered) % 2 else (ordered[middle - 1] + ordered[middle]) / 2


def median_ratios(per_file, paths, tool, key):
    """The median over the files of the tool's seconds on the file over
    ours (key: "seconds" or "cpu_seconds"); a file either took no measurable
    time on is left out."""
    ratios = []
    for path in map(str, paths):
        ours, theirs = per_file["quorvane"][path][key], per_file[tool][path][key]
        if ours > 0 and theirs > 0:
            ratios.append(theirs / ours)
    return median(ratios)


def print_per_file_ratios(per_file, sets):
    """Beside the pages/s table, which the long files dominate: how many
    times our time each file takes the other tool, the median over the
    files, for each set of files (name, paths)."""
    others = [tool for tool in per_file if tool != "quorvane"]
    if "quorvane" not in per_file or not others:
        return
    print("\nper file: their seconds ÷ our seconds, the median over the files (above 1: we are faster)")
    header = " | ".join(f"{name} ({len(paths)} files), {clock}" for name, paths in sets for clock in ("wall", "CPU"))
    print(f"| tool | {header} |")
    print("|---|" + "---:|---:|" * len(sets))
    for tool in others:
        cells = " | ".join(f"{median_ratios(per_file, paths, tool, 'seconds'):.2f} | "
                           f"{median_ratios(per_file, paths, tool, 'cpu_seconds'):.2f}" for _, paths in sets)
        print(f"| {tool} | {cells} |")


def longest_share(contents):
    """Seconds of the longest single conversion over the sum of all, each
    the best of 2 in this process."""
    import _quorvane
    seconds = []
    for content in contents:
        best = float("inf")
        for _ in range(2):
            start = time.perf_counter()
            _quorvane.markdown_from_bytes(content, format="pdf")
            best = min(best, time.perf_counter() - start)
        seconds.append(best)
    return max(seconds) / sum(seconds)


def batch_scaling(files):
    """Pages per second of the batch over the files, best of 5 per worker
    count (after one warm-up batch), and the longest document's share of
    the work. The worker counts take turns within each of the 5 rounds, so
    a change in the machine's speed during the run reaches them alike."""
    import _quorvane
    contents = [p.read_bytes() for p in files]
    pages = sum(files.values())
    _quorvane.markdown_from_bytes_batch(contents, format="pdf", workers=1)
    best = {workers: float("inf") for workers in (1, 2, 4, 8)}
    for _ in range(5):
        for workers in best:
            start = time.perf_counter()
            _quorvane.markdown_from_bytes_batch(contents, format="pdf", workers=workers)
            best[workers] = min(best[workers], time.perf_counter() - start)
    return {workers: pages / seconds for workers, seconds in best.items()}, longest_share(contents)


# The machine's own ceiling: w processes doing nothing but arithmetic (no
# memory traffic, no shared state, nothing of ours), started together. On a
# virtual machine the host may not give w busy cores w times the work of
# one, and no program can scale past what it gives.
SPIN = r"""
import sys, time
start = time.perf_counter()
total = 0
for i in range(int(sys.argv[1])):
    total += i
print(time.perf_counter() - start)
"""
SPIN_STEPS = 8_000_000


def spin_seconds(processes):
    """The longest time of `processes` arithmetic loops run at once."""
    running = [subprocess.Popen([sys.executable, "-c", SPIN, str(SPIN_STEPS)], stdout=subprocess.PIPE, text=True)
               for _ in range(processes)]
    return max(float(process.communicate()[0]) for process in running)


def machine_ceiling(worker_counts, rounds=3):
    """For each worker count w, w times the seconds of one loop alone over
    the longest of w loops at once: the speed-up w independent processes of
    pure computation reach here, best of `rounds` alternating rounds."""
    best = {w: float("inf") for w in (1, *worker_counts)}
    for _ in range(rounds):
        for w in best:
            best[w] = min(best[w], spin_seconds(w))
    return {w: w * best[1] / best[w] for w in worker_counts}


def print_scaling(title, files):
    scaling, share = batch_scaling(files)
    ceiling = machine_ceiling(scaling)
    print(f"\nmarkdown_from_bytes_batch over {title} ({len(files)} files, {sum(files.values())} pages); "
          f"the longest document is {share:.0%} of the work")
    print("| workers | pages/s | speed-up | most possible | machine's ceiling | speed-up ÷ the lower of the two |")
    print("|---:|---:|---:|---:|---:|---:|")
    for workers, rate in scaling.items():
        speed_up, most = rate / scaling[1], min(workers, 1 / share)
        print(f"| {workers} | {rate:.1f} | {speed_up:.2f} | {most:.2f} "
              f"| {ceiling[workers]:.2f} | {speed_up / min(most, ceiling[workers]):.2f} |")


def words(text):
    """Runs of letters and digits, compatibility-normalised and case folded:
    a micro sign and a mu, a superscript two and a two are the same word on
    both sides, as in the word test's measure."""
    return re.findall(r"\w+", unicodedata.normalize("NFKC", text).casefold())


def pdftotext_words(path):
    return words(subprocess.run(["pdftotext", str(path), "-"], capture_output=True, text=True).stdout)


def recall_and_order(reference, candidate):
    """Share of the reference's words that the candidate holds (as a
    multiset), and share of them found in the same order."""
    if not reference:
        return None
    have = collections.Counter(candidate)
    found = sum(min(count, have[word]) for word, count in collections.Counter(reference).items())
    matcher = difflib.SequenceMatcher(None, reference, candidate, autojunk=False)
    ordered = sum(block.size for block in matcher.get_matching_blocks())
    return found / len(reference), ordered / len(reference)


def markdown_of(tool, path):
    if tool == "quorvane":
        import _quorvane
        return _quorvane.markdown_from_bytes(path.read_bytes())
    import pymupdf4llm
    return pymupdf4llm.to_markdown(str(path), show_progress=False)


def table_cells(markdown):
    cells = []
    for line in markdown.splitlines():
        line = line.strip()
        if line.startswith("|") and not re.fullmatch(r"[|:\- ]+", line):
            cells += [normal(cell) for cell in re.split(r"(?<!\\)\|", line.strip("|"))]
    return [cell for cell in cells if cell]


def normal(text):
    return " ".join(text.replace("<br>", " ").replace("\\|", "|").replace("**", "").split()).lower()


def cell_agreement(markdown, truth_csv):
    with open(truth_csv, newline="", encoding="utf-8") as handle:
        truth = [normal(cell) for row in csv.reader(handle) for cell in row]
    truth = [cell for cell in truth if cell]
    if not truth:
        return None
    found = collections.Counter(table_cells(markdown))
    hits = 0
    for cell in truth:
        if found[cell] > 0:
            found[cell] -= 1
            hits += 1
    return hits / len(truth)


def fidelity(corpus, max_pages):
    text_files = [p for p in bench_files(corpus, max_pages) if p.name.startswith(TEXT_PREFIXES)]
    scores = {tool: [] for tool in ("quorvane", "pymupdf4llm")}
    for path in text_files:
        reference = pdftotext_words(path)
        for tool in scores:
            score = recall_and_order(reference, words(markdown_of(tool, path)))
            if score:
                scores[tool].append(score)
    tables = {tool: [] for tool in ("quorvane", "pymupdf4llm")}
    for truth in sorted((corpus / "groundtruth").glob("*.pdf.tabula.csv")):
        path = corpus / truth.name.removesuffix(".tabula.csv")
        for tool in tables:
            score = cell_agreement(markdown_of(tool, path), truth)
            if score is not None:
                tables[tool].append((path.name, score))
    return len(text_files), scores, tables


def mean(values):
    return sum(values) / len(values) if values else float("nan")


def main():
    global MODULE_DIR, WARM
    parser = argparse.ArgumentParser()
    parser.add_argument("--corpus", type=pathlib.Path, default=DEFAULT_CORPUS)
    parser.add_argument("--max-pages", type=int, default=None)
    parser.add_argument("--fidelity-max-pages", type=int, default=40)
    parser.add_argument("--batch-max-pages", type=int, default=40)
    parser.add_argument("--tools", default=",".join(TOOLS))
    parser.add_argument("--no-fidelity", action="store_true")
    parser.add_argument("--module-dir", type=pathlib.Path, default=MODULE_DIR)
    parser.add_argument("--warm", action="store_true",
                        help="time each tool's second call on the file, as in a long-running process")
    args = parser.parse_args()
    MODULE_DIR = args.module_dir
    WARM = args.warm
    tools = [tool for tool in TOOLS if tool in args.tools.split(",")]
    sys.path.insert(0, str(MODULE_DIR))
    load = os.getloadavg()
    print(f"machine: {os.cpu_count()} cores, load average {load[0]:.1f} {load[1]:.1f} {load[2]:.1f} at start")
    files = bench_files(args.corpus, args.max_pages)
    rows, common, pages, common_files, unread, per_file = speed(files, tools)
    limit = f"at most {args.max_pages} pages each" if args.max_pages else "every size"
    call = "second call (the first untimed)" if args.warm else "first call"
    print(f"\nspeed over {common} corpus PDFs every tool reads ({pages} pages, {limit}); {call} in a fresh "
          "process, library imported before the timer")
    print("| tool | pages/s | peak MB | our pages/s ÷ theirs | pages per CPU second | ours ÷ theirs by CPU |")
    print("|---|---:|---:|---:|---:|---:|")
    ours, ours_cpu = (rows["quorvane"][0], rows["quorvane"][1]) if "quorvane" in rows else (float("nan"),) * 2
    for tool, (rate, cpu_rate, peak) in rows.items():
        print(f"| {tool} | {rate:.1f} | {peak:.0f} | {ours / rate:.2f} | {cpu_rate:.1f} | {ours_cpu / cpu_rate:.2f} |")
    print(f"(the files: {common} of {len(files)} readable; the set changes with --tools, since a file that one "
          "tool does not read leaves every row)")
    for tool, names in unread.items():
        if names:
            print(f"not read by {tool} (left out of every row): {', '.join(names)}")
    print_per_file_ratios(per_file, [
        ("all the files above", common_files),
        (f"those of at most {args.batch_max_pages} pages",
         [p for p in common_files if files[p] <= args.batch_max_pages])])
    batch_files = {p: files[p] for p in common_files}
    print_scaling("the same files", batch_files)
    smaller = {p: n for p, n in batch_files.items() if n <= args.batch_max_pages}
    if len(smaller) < len(batch_files):
        print_scaling(f"those of at most {args.batch_max_pages} pages", smaller)
    if args.no_fidelity:
        print(f"\nload average {os.getloadavg()[0]:.1f} at the end")
        return
    count, scores, tables = fidelity(args.corpus, args.fidelity_max_pages)
    print(f"\nfidelity against pdftotext on {count} text PDFs of at most {args.fidelity_max_pages} pages "
          "(mean over files)")
    print("| tool | word recall | words in order |")
    print("|---|---:|---:|")
    for tool, values in scores.items():
        print(f"| {tool} | {mean([v[0] for v in values]):.3f} | {mean([v[1] for v in values]):.3f} |")
    print("\ntable cell agreement with the ground-truth CSVs (share of truth cells found in Markdown tables)")
    print("| file | quorvane | pymupdf4llm |")
    print("|---|---:|---:|")
    theirs = dict(tables["pymupdf4llm"])
    for name, score in tables["quorvane"]:
        print(f"| {name} | {score:.3f} | {theirs.get(name, float('nan')):.3f} |")
    print(f"| mean | {mean([s for _, s in tables['quorvane']]):.3f} | {mean(list(theirs.values())):.3f} |")
    print(f"\nload average {os.getloadavg()[0]:.1f} at the end")


if __name__ == "__main__":
    main()
