"""markdown_from_bytes of two builds of the module side by side, in one run:
before (another build's python folder) and after (this checkout's build).

    bench/.venv/bin/python bench/pdf_speed_changes.py BEFORE_PYTHON_DIR [--after DIR] [--max-pages N]

For each corpus PDF, each build converts it in a fresh process with the
module imported before the timer (the first call is timed, as in
pdf_peers.py); the two builds alternate file by file, so a change of load
reaches both alike. Then markdown_from_bytes_batch of each build over the
same files with 1, 2, 4 and 8 workers, best of 3. The files whose results
differ between the builds are listed (there should be none). Timing is
reported, never judged.
"""
import argparse
import json
import os
import pathlib
import subprocess
import sys

from pdf_peers import DEFAULT_CORPUS, bench_files

ROOT = pathlib.Path(__file__).resolve().parents[1]

SINGLE = r"""
import hashlib, json, sys, time
import _quorvane
content = open(sys.argv[1], "rb").read()
start = time.perf_counter()
try:
    digest = hashlib.sha1(_quorvane.markdown_from_bytes(content).encode()).hexdigest()
except ValueError as error:
    digest = "error: " + str(error)
print(json.dumps({"seconds": time.perf_counter() - start, "digest": digest}))
"""

BATCH = r"""
import json, sys, time
import _quorvane
contents = [open(path, "rb").read() for path in sys.argv[1:]]
_quorvane.markdown_from_bytes_batch(contents, format="pdf", workers=1)
result = {}
for workers in (1, 2, 4, 8):
    best = float("inf")
    for _ in range(3):
        start = time.perf_counter()
        _quorvane.markdown_from_bytes_batch(contents, format="pdf", workers=workers)
        best = min(best, time.perf_counter() - start)
    result[workers] = best
print(json.dumps(result))
"""


def run(code, module_dir, args):
    env = dict(os.environ, PYTHONPATH=str(module_dir))
    done = subprocess.run([sys.executable, "-c", code, *args], capture_output=True, text=True, env=env, check=True)
    return json.loads(done.stdout.strip().splitlines()[-1])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("before", type=pathlib.Path)
    parser.add_argument("--after", type=pathlib.Path, default=ROOT / "build" / "dev" / "python")
    parser.add_argument("--corpus", type=pathlib.Path, default=DEFAULT_CORPUS)
    parser.add_argument("--max-pages", type=int, default=None)
    args = parser.parse_args()
    builds = {"before": args.before, "after": args.after}
    load = os.getloadavg()
    print(f"machine: {os.cpu_count()} cores, load average {load[0]:.1f} {load[1]:.1f} {load[2]:.1f} at start")
    files = bench_files(args.corpus, args.max_pages)
    seconds = {name: {} for name in builds}
    differing = []
    for path in files:
        digests = set()
        for name, module_dir in builds.items():
            result = run(SINGLE, module_dir, [str(path)])
            seconds[name][path] = result["seconds"]
            digests.add(result["digest"])
        if len(digests) > 1:
            differing.append(path.name)
    pages = sum(files.values())
    print(f"\nmarkdown_from_bytes over {len(files)} corpus PDFs ({pages} pages), first call in a fresh process")
    print("| build | seconds | pages/s |")
    print("|---|---:|---:|")
    for name in builds:
        total = sum(seconds[name].values())
        print(f"| {name} | {total:.3f} | {pages / total:.1f} |")
    print("\nfiles with the largest change (seconds before -> after)")
    change = sorted(files, key=lambda p: seconds["after"][p] - seconds["before"][p])
    for path in change[:5]:
        print(f"  {path.name}: {seconds['before'][path]:.4f} -> {seconds['after'][path]:.4f}")
    print(f"files whose Markdown differs between the builds: {differing or 'none'}")
    batches = {name: run(BATCH, module_dir, [str(p) for p in files]) for name, module_dir in builds.items()}
    print("\nmarkdown_from_bytes_batch (pages/s, speed-up over 1 worker of the same build)")
    print("| workers | before | after |")
    print("|---:|---:|---:|")
    for workers in ("1", "2", "4", "8"):
        cells = []
        for name in builds:
            best = batches[name][workers]
            cells.append(f"{pages / best:.1f} ({batches[name]['1'] / best:.2f}x)")
        print(f"| {workers} | {' | '.join(cells)} |")
    print(f"\nload average {os.getloadavg()[0]:.1f} at the end")


if __name__ == "__main__":
    main()
