"""Instructions spent inside markdown_from_bytes by two builds of the module,
counted with callgrind, file by file: before (another build's python folder)
and after (this checkout's build).

    python3 bench/pdf_instruction_changes.py BEFORE_PYTHON_DIR [--after DIR] [--max-pages 20] [--jobs 2]

Instruction counts do not move with the machine's load, so a change of a
fraction of a percent shows where timings would drown it. Each file runs
under valgrind in a fresh process per build; only the call itself is
counted (callgrind's collection is switched on inside the module's
markdown_from_bytes). Prints the sum and median per file of each build and
the files that moved most. Counts are reported, never judged.
"""
import argparse
import concurrent.futures
import os
import pathlib
import re
import shutil
import statistics
import subprocess
import sys
import tempfile

from pdf_peers import DEFAULT_CORPUS, bench_files

ROOT = pathlib.Path(__file__).resolve().parents[1]

CALL = r"""
import sys, _quorvane
content = open(sys.argv[1], "rb").read()
try:
    _quorvane.markdown_from_bytes(content)
except ValueError:
    pass
"""


def instructions(module_dir, path, scratch):
    """The instructions of one markdown_from_bytes call, or None when the
    run left no count."""
    out = pathlib.Path(scratch) / f"{module_dir.name}-{path.stem}.callgrind"
    env = dict(os.environ, PYTHONPATH=str(module_dir))
    subprocess.run(["valgrind", "--tool=callgrind", "--toggle-collect=*markdown_from_bytes_body*",
                    f"--callgrind-out-file={out}", sys.executable, "-c", CALL, str(path)],
                   env=env, capture_output=True)
    if not out.exists():
        return None
    found = re.search(r"^(?:summary|totals): (\d+)", out.read_text(errors="replace"), re.M)
    out.unlink()
    return int(found.group(1)) if found else None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("before", type=pathlib.Path)
    parser.add_argument("--after", type=pathlib.Path, default=ROOT / "build" / "dev" / "python")
    parser.add_argument("--corpus", type=pathlib.Path, default=DEFAULT_CORPUS)
    parser.add_argument("--max-pages", type=int, default=20)
    parser.add_argument("--jobs", type=int, default=2)
    args = parser.parse_args()
    if shutil.which("valgrind") is None:
        sys.exit("valgrind is needed")
    files = list(bench_files(args.corpus, args.max_pages))
    builds = {"before": args.before, "after": args.after}
    counts = {}
    with tempfile.TemporaryDirectory() as scratch, concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        for name, module_dir in builds.items():
            counts[name] = dict(zip(files, pool.map(lambda p: instructions(module_dir, p, scratch), files)))
    measured = [p for p in files if counts["before"][p] and counts["after"][p]]
    print(f"markdown_from_bytes over {len(measured)} corpus PDFs of at most {args.max_pages} pages (instructions)")
    print("| build | sum | median per file |")
    print("|---|---:|---:|")
    for name in builds:
        values = [counts[name][p] for p in measured]
        print(f"| {name} | {sum(values):,} | {statistics.median(values):,.0f} |")
    change = sorted(measured, key=lambda p: (counts["after"][p] - counts["before"][p]) / counts["before"][p])
    print("\nfiles with the largest change (instructions before -> after)")
    for path in change if len(change) <= 8 else change[:5] + change[-3:]:
        before, after = counts["before"][path], counts["after"][path]
        print(f"  {path.name}: {before:,} -> {after:,} ({100 * (after - before) / before:+.2f}%)")


if __name__ == "__main__":
    main()
