"""Where markdown_from_bytes_batch loses against separate processes: the
corpus PDFs converted, in one run for each module folder given (before and
after a change, say), in these settings:

- st: workers=1 in a process that never started a thread (the fast paths
  of malloc and of shared_ptr reference counts that skip atomic operations
  while a process has one thread);
- mt1: workers=1 after the process has started one idle thread, so the same
  single conversion thread pays the multi-threaded process's costs;
- w4: workers=4;
- 4 procs: the same files split over 4 single-threaded processes (largest
  first onto the least loaded), each converting its share one by one.

For each: wall seconds of one batch, processor seconds (user + system) of
the conversions, and minor page faults, the median over --rounds fresh
processes of the best of --repeats batches (after one warm-up batch). The
settings alternate within each round, so a busy machine slows them alike.

    python3 bench/pdf_batch_threads.py DIR [DIR ...] [--rounds 3] [--repeats 3]

Timing is reported, never judged.
"""
import argparse
import json
import os
import pathlib
import statistics
import subprocess
import sys
import time

ROOT = pathlib.Path(__file__).resolve().parents[1]
CORPUS = pathlib.Path(os.environ.get("QUORVANE_CORPUS") or ROOT.parent / "shared" / "corpus") / "pdf"
UNREADABLE = ("encrypted-user-password-required", "broken-xref-real-8p")

# One setting in a fresh interpreter: prints the best wall, the processor
# time and the faults of that batch, as JSON.
IN_PROCESS = r"""
import json, pathlib, resource, sys, threading, time
module_dir, mode, repeats, paths = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4:]
sys.path.insert(0, module_dir)
import _quorvane
contents = [pathlib.Path(p).read_bytes() for p in paths]
if mode == "mt1":
    idle = threading.Event()
    threading.Thread(target=idle.wait, daemon=True).start()
workers = 4 if mode == "w4" else 1
_quorvane.markdown_from_bytes_batch(contents, format="pdf", workers=workers)
best = None
for _ in range(repeats):
    before, start = resource.getrusage(resource.RUSAGE_SELF), time.perf_counter()
    _quorvane.markdown_from_bytes_batch(contents, format="pdf", workers=workers)
    wall, after = time.perf_counter() - start, resource.getrusage(resource.RUSAGE_SELF)
    cpu = after.ru_utime - before.ru_utime + after.ru_stime - before.ru_stime
    if best is None or wall < best[0]:
        best = (wall, cpu, after.ru_minflt - before.ru_minflt)
print(json.dumps(best))
"""

# One share of the files in its own single-threaded process: converts the
# share once, waits for a line on stdin (so all shares start together), then
# converts it `repeats` times and prints the processor time and faults of one.
SHARE = r"""
import json, pathlib, resource, sys
module_dir, repeats, paths = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
sys.path.insert(0, module_dir)
import _quorvane
contents = [pathlib.Path(p).read_bytes() for p in paths]
for content in contents: _quorvane.markdown_from_bytes(content, format="pdf")
sys.stdin.readline()
before = resource.getrusage(resource.RUSAGE_SELF)
for _ in range(repeats):
    for content in contents: _quorvane.markdown_from_bytes(content, format="pdf")
after = resource.getrusage(resource.RUSAGE_SELF)
cpu = after.ru_utime - before.ru_utime + after.ru_stime - before.ru_stime
print(json.dumps([cpu / repeats, (after.ru_minflt - before.ru_minflt) / repeats]), flush=True)
"""


def corpus_files():
    return [str(p) for p in sorted(CORPUS.glob("*.pdf")) if not p.name.startswith(UNREADABLE)]


def in_process(module_dir, mode, repeats, files):
    out = subprocess.run([sys.executable, "-c", IN_PROCESS, module_dir, mode, str(repeats), *files],
                         capture_output=True, text=True, check=True).stdout
    return tuple(json.loads(out))


def split_largest_first(files, count):
    shares, loads = [[] for _ in range(count)], [0] * count
    for path in sorted(files, key=lambda p: -os.path.getsize(p)):
        least = loads.index(min(loads))
        shares[least].append(path)
        loads[least] += os.path.getsize(path)
    return shares


def in_processes(module_dir, repeats, files, count=4):
    procs = [subprocess.Popen([sys.executable, "-c", SHARE, module_dir, str(repeats), *share],
                              stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
             for share in split_largest_first(files, count)]
    time.sleep(5)  # every share converted once and waiting
    start = time.perf_counter()
    for proc in procs:
        proc.stdin.write("\n")
        proc.stdin.flush()
    results = [json.loads(proc.stdout.readline()) for proc in procs]
    wall = (time.perf_counter() - start) / repeats
    for proc in procs:
        proc.wait()
    return wall, sum(r[0] for r in results), sum(r[1] for r in results)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("module_dirs", nargs="+")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--repeats", type=int, default=3)
    args = parser.parse_args()
    files = corpus_files()
    if not files:
        sys.exit(f"no PDFs in {CORPUS} (set QUORVANE_CORPUS)")
    load = os.getloadavg()
    print(f"machine: {os.cpu_count()} cores, load average {load[0]:.1f} {load[1]:.1f} {load[2]:.1f} at start; "
          f"{len(files)} corpus PDFs")
    modes = ("st", "mt1", "w4", "4 procs")
    runs = {(d, m): [] for d in args.module_dirs for m in modes}
    for _ in range(args.rounds):
        for module_dir in args.module_dirs:
            for mode in modes:
                if mode == "4 procs":
                    runs[module_dir, mode].append(in_processes(module_dir, args.repeats, files))
                else:
                    runs[module_dir, mode].append(in_process(module_dir, mode, args.repeats, files))
    print("| module | setting | wall s | processor s | ÷ st processor | minor faults | st wall ÷ wall |")
    print("|---|---|---:|---:|---:|---:|---:|")
    for module_dir in args.module_dirs:
        median = {m: [statistics.median(column) for column in zip(*runs[module_dir, m])] for m in modes}
        st_wall, st_cpu = median["st"][0], median["st"][1]
        for mode in modes:
            wall, cpu, faults = median[mode]
            print(f"| {module_dir} | {mode} | {wall:.3f} | {cpu:.3f} | {cpu / st_cpu:.2f} | {faults:.0f} | "
                  f"{st_wall / wall:.2f} |")
    load = os.getloadavg()
    print(f"load average {load[0]:.1f} {load[1]:.1f} {load[2]:.1f} at the end")


if __name__ == "__main__":
    main()
