"""Runs every office-side benchmark against its peers and writes
bench/RESULTS.md: the machine, the Markdown comparison against markitdown
(medians per file, ratios, peak memory of each side), and the output of every
other bench script of this folder with its wall time and peak memory.

    make bench                        # builds, creates bench/.venv, runs this
    make bench ONLY=markdown          # one part: markdown, scripts or a script's name
    bench/.venv/bin/python bench/run.py [--repeat N] [--only PART]

The module must be importable (make bench puts build/dev/python on
PYTHONPATH); peers come from bench/.venv. Timing is reported, never judged.
Each side of the comparison and each script prints one line when it is done,
with the count done so far. The documents come from the corpus
(QUORVANE_CORPUS, default ../shared/corpus beside the repository): without
it nothing runs; a kind of document it lacks is left out of the comparison.
"""
import argparse
import datetime
import io
import json
import os
import pathlib
import platform
import re
import resource
import statistics
import subprocess
import sys
import tempfile
import threading
import time

BENCH = pathlib.Path(__file__).resolve().parent
ROOT = BENCH.parent
CORPUS = pathlib.Path(os.environ.get("QUORVANE_CORPUS") or ROOT.parent / "shared" / "corpus")
RESULTS = BENCH / "RESULTS.md"
SCRIPT_TIMEOUT = 1200
SLOW_FILE_SECONDS = 1.0

MARKDOWN_KINDS = ("docx", "pptx", "xlsx")


# --------------------------------------------------------------- the machine


def cpu_model():
    try:
        for line in pathlib.Path("/proc/cpuinfo").read_text().splitlines():
            if line.startswith("model name"):
                return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return platform.processor() or "unknown"


def memory_total():
    try:
        for line in pathlib.Path("/proc/meminfo").read_text().splitlines():
            if line.startswith("MemTotal:"):
                return f"{int(line.split()[1]) / 1024 / 1024:.1f} GiB"
    except OSError:
        pass
    return "unknown"


def package_versions(names):
    from importlib import metadata

    versions = []
    for name in names:
        try:
            versions.append(f"{name} {metadata.version(name)}")
        except metadata.PackageNotFoundError:
            versions.append(f"{name} (missing)")
    return ", ".join(versions)


def machine_lines():
    load = os.getloadavg()
    return [
        f"- CPU: {cpu_model()}, {os.cpu_count()} logical cores; memory {memory_total()}",
        f"- System: {platform.platform()}; Python {platform.python_version()}",
        f"- Load average when the run started: {load[0]:.1f} / {load[1]:.1f} / {load[2]:.1f}"
        " (the machine is shared with other builds: absolute times vary, ratios less so)",
        "- Peers: " + package_versions(["markitdown", "python-docx", "python-pptx", "openpyxl", "python-calamine"]),
    ]


# --------------------------------------------- one side of a comparison alone


def corpus_files(kind):
    """The corpus documents of one kind; none when its folder is missing."""
    folder = CORPUS / kind
    if not folder.is_dir():
        return []
    suffixes = {"xlsx": (".xlsx", ".xlsm")}.get(kind, ("." + kind,))
    return sorted(p for p in folder.iterdir() if p.is_file() and p.suffix in suffixes)


def corpus_missing_line():
    return (f"bench: the corpus is missing (no folder {CORPUS}; set QUORVANE_CORPUS): nothing was run, "
            "bench/RESULTS.md is unchanged")


def progress(text, end="\n"):
    print(f"bench: {text}", end=end, flush=True)


def ours_markdown(kind):
    import _quorvane

    return lambda data: _quorvane.markdown_from_bytes(data, format=kind)


def markitdown_markdown(kind):
    from markitdown import MarkItDown, StreamInfo

    converter = MarkItDown(enable_plugins=False)
    info = StreamInfo(extension="." + kind)
    return lambda data: converter.convert_stream(io.BytesIO(data), stream_info=info).text_content


SIDES = {"ours": ours_markdown, "markitdown": markitdown_markdown}


def peak_rss_mib():
    return resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024


def measure_side(side, kind, repeat):
    """Run in a child process: per-file median times of one side, and its
    peak memory above what importing it took. Files the side cannot read
    are listed, not timed."""
    convert = SIDES[side](kind)
    baseline = peak_rss_mib()
    medians, failed = {}, []
    for path in corpus_files(kind):
        data = path.read_bytes()
        start = time.perf_counter()
        try:
            convert(data)
        except Exception as error:  # a peer that cannot read the file
            failed.append(f"{path.name} ({type(error).__name__})")
            continue
        first = time.perf_counter() - start
        # The first run warms caches; a file that takes long is not run
        # again and again: its first time stands, or the runs stop early.
        times = [] if first < SLOW_FILE_SECONDS else [first]
        while len(times) < repeat and sum(times) < SLOW_FILE_SECONDS:
            start = time.perf_counter()
            convert(data)
            times.append(time.perf_counter() - start)
        medians[path.name] = statistics.median(times)
    return {"medians": medians, "failed": failed, "peak_mib": peak_rss_mib(), "baseline_mib": baseline}


def files_read(result):
    read = len(result["medians"])
    return f"{read} file{'' if read == 1 else 's'} read, {len(result['failed'])} not read, "


def run_side(side, kind, repeat):
    """One side's figures from its own process; a run that fails or times
    out counts as reading no file, with its reason (its last line of
    errors) listed, and its errors go to stderr."""
    command = [sys.executable, __file__, "--side", side, "--kind", kind, "--repeat", str(repeat)]
    try:
        done = subprocess.run(command, capture_output=True, text=True, timeout=SCRIPT_TIMEOUT)
    except subprocess.TimeoutExpired:
        return side_failure(f"timed out after {SCRIPT_TIMEOUT} s")
    if done.returncode != 0:
        print(done.stderr[-3000:], file=sys.stderr)
        return side_failure((done.stderr.strip().splitlines() or [f"exit {done.returncode}"])[-1])
    return json.loads(done.stdout.strip().splitlines()[-1])


def side_failure(reason):
    return {"medians": {}, "failed": [f"any file: the run failed ({reason})"], "peak_mib": 0.0, "baseline_mib": 0.0}


# ------------------------------------------------ Markdown against markitdown


def markdown_comparison(repeat, counter):
    lines = [
        "## markdown_from_bytes against markitdown (office files)",
        "",
        f"Every corpus file of each kind, converted to Markdown; each file's median of {repeat} runs "
        f"after one warm-up run (a file whose conversion takes over {SLOW_FILE_SECONDS:.0f} s is timed by "
        "fewer runs), summed over the files both sides read. Peak memory is each side's own process: the peak "
        "RSS, and in brackets what the conversions added to it after the imports.",
        "",
        "| kind | files | ours (sum of medians) | markitdown | ratio (markitdown / ours) | median per-file ratio "
        "| peak RSS ours | peak RSS markitdown |",
        "|---|---|---|---|---|---|---|---|",
    ]
    notes = []
    for kind in MARKDOWN_KINDS:
        if not corpus_files(kind):
            lines.append(f"| {kind} | 0 | no {kind} files in the corpus | | | | | |")
            counter.skip(2, f"markdown {kind}: no {kind} files in the corpus, both sides left out")
            continue
        ours, peer = (counter.timed(f"markdown {kind}, {side}", run_side, side, kind, repeat, describe=files_read)
                      for side in ("ours", "markitdown"))
        for side, result in (("ours", ours), ("markitdown", peer)):
            if result["failed"]:
                notes.append(f"- {kind}: {side} could not read {', '.join(result['failed'])}")
        common = sorted(set(ours["medians"]) & set(peer["medians"]))
        if not common:
            lines.append(f"| {kind} | 0 | no file read by both sides | | | | | |")
            continue
        ours_sum = sum(ours["medians"][name] for name in common)
        peer_sum = sum(peer["medians"][name] for name in common)
        per_file = [peer["medians"][n] / ours["medians"][n] for n in common if ours["medians"][n] > 0]
        lines.append(
            f"| {kind} | {len(common)} | {ours_sum * 1e3:.1f} ms | {peer_sum * 1e3:.1f} ms | "
            f"{peer_sum / ours_sum:.1f}x | {statistics.median(per_file):.1f}x | "
            f"{ours['peak_mib']:.0f} MiB (+{ours['peak_mib'] - ours['baseline_mib']:.0f}) | "
            f"{peer['peak_mib']:.0f} MiB (+{peer['peak_mib'] - peer['baseline_mib']:.0f}) |"
        )
    return lines + [""] + notes


# ------------------------------------------------- the other bench scripts


def bench_scripts():
    # Modules named "_..." are helpers of the scripts, not benches.
    return sorted(p for p in BENCH.glob("*.py") if p.name != pathlib.Path(__file__).name and not p.name.startswith("_"))


def run_script(path):
    """The script's output, wall time, exit code and peak memory (the
    largest of its own process and those it waited for)."""
    start = time.perf_counter()
    with tempfile.TemporaryFile("w+") as out:
        process = subprocess.Popen([sys.executable, str(path)], cwd=ROOT, stdout=out, stderr=subprocess.STDOUT,
                                   text=True)
        timer = threading.Timer(SCRIPT_TIMEOUT, process.kill)
        timer.start()
        _, status, usage = os.wait4(process.pid, 0)
        timer.cancel()
        process.returncode = os.waitstatus_to_exitcode(status)
        out.seek(0)
        output = out.read()
    return output, time.perf_counter() - start, process.returncode, usage.ru_maxrss / 1024


def exit_status(result):
    code = result[2]
    return "" if code == 0 else f"exit {code}, "


# A figure such as "12.3x": the lines of a script's output that hold one are
# its ratios against peers.
RATIO = re.compile(r"\b\d+(?:\.\d+)?x\b")
MAX_SUMMARY_LINES = 12


def ratio_lines(output):
    return [line.strip() for line in output.splitlines() if RATIO.search(line)][:MAX_SUMMARY_LINES]


def script_sections(scripts, counter):
    summary = ["## Other benchmarks (bench/*.py)", "",
               "Each script run as it stands, with its own defaults; its wall time, the peak RSS of the run, "
               "and the lines of its output that hold a ratio (peer time / our time unless the script says "
               "otherwise). The full outputs follow.", ""]
    details = []
    for path in scripts:
        output, wall, code, peak = counter.timed(path.name, run_script, path, describe=exit_status)
        status = "" if code == 0 else f" (exit {code})"
        summary.append(f"- `{path.name}`{status}: {wall:.1f} s, peak RSS {peak:.0f} MiB")
        summary += [f"  - `{line}`" for line in ratio_lines(output)]
        details += [f"### {path.name}", "", "```", output.strip() or "(no output)", "```", ""]
    return summary + [""] + details


# ------------------------------------------------------------------ progress


class Counter:
    """Counts the steps of the run (each side of a comparison, each script)
    and prints a line as each one ends."""

    def __init__(self, total):
        self.total = total
        self.done = 0

    def timed(self, name, run, *args, describe):
        """Runs one step; its line names it first, then says how it went
        (describe's text of the result) and how long it took."""
        progress(f"{self.done + 1} of {self.total}: {name} ...", end="")
        start = time.perf_counter()
        result = run(*args)
        self.done += 1
        print(f" {describe(result)}{time.perf_counter() - start:.1f} s", flush=True)
        return result

    def skip(self, steps, text):
        self.done += steps
        progress(f"{self.done} of {self.total}: {text}")


# -------------------------------------------------------------------- main


def chosen_parts(only):
    """Whether the Markdown comparison runs, and the scripts that run: all,
    or the one part named (markdown, scripts, or a script by its name with
    or without .py)."""
    scripts = bench_scripts()
    if only in (None, "markdown", "scripts"):
        return only != "scripts", [] if only == "markdown" else scripts
    named = [path for path in scripts if only in (path.name, path.stem)]
    if not named:
        sys.exit(f"bench: --only takes markdown, scripts or one of: {', '.join(p.stem for p in scripts)}")
    return False, named


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--repeat", type=int, default=5, help="runs per file for the medians")
    parser.add_argument("--only", metavar="PART",
                        help="run one part only: markdown, scripts, or one script by its name")
    parser.add_argument("--check-corpus", action="store_true", help=argparse.SUPPRESS)
    parser.add_argument("--side", choices=sorted(SIDES), help=argparse.SUPPRESS)
    parser.add_argument("--kind", choices=MARKDOWN_KINDS, help=argparse.SUPPRESS)
    args = parser.parse_args()
    if args.side:
        print(json.dumps(measure_side(args.side, args.kind, args.repeat)))
        return
    if not CORPUS.is_dir():
        sys.exit(corpus_missing_line())
    markdown, scripts = chosen_parts(args.only)
    if args.check_corpus:
        return
    counter = Counter(2 * len(MARKDOWN_KINDS) * markdown + len(scripts))
    started = datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M UTC")
    lines = ["# Benchmarks of the office side against peers", "",
             f"Written by `make bench` (bench/run.py) on {started}.", "", "## Machine", ""]
    lines += machine_lines() + [""]
    if markdown:
        lines += markdown_comparison(args.repeat, counter) + [""]
    if scripts:
        lines += script_sections(scripts, counter)
    RESULTS.write_text("\n".join(lines).rstrip() + "\n")
    print(f"wrote {RESULTS.relative_to(ROOT)}")


if __name__ == "__main__":
    main()
