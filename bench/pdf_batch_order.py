"""How the order of a batch's documents limits markdown_from_bytes_batch on
4 workers, with one build: the corpus PDFs with the longest book last, and
the same documents largest first. Run it with a build that hands documents
out in input order to see what the order costs; a build that hands out the
largest first gives about the same for both lists.

    PYTHONPATH=<build>/python bench/.venv/bin/python bench/pdf_batch_order.py [--corpus DIR]

Best of 5 per worker count after one warm-up batch. Beside each measured
speed-up, the one a pool of 4 workers taking the documents in that order
would reach if each document took its own time alone (best of 3, in this
process): a figure that the load of a shared machine moves much less.
Timing is reported, never judged.
"""
import heapq
import argparse
import os
import pathlib
import time

ROOT = pathlib.Path(__file__).resolve().parents[1]
DEFAULT_CORPUS = pathlib.Path(os.environ.get("QUORVANE_CORPUS") or ROOT.parent / "shared" / "corpus") / "pdf"
UNREADABLE = ("encrypted-user-password-required", "broken-xref-real-8p")
LONG_BOOK = "long-freeculture-352p"


def best_seconds(quorvane, contents, workers, runs=5):
    best = float("inf")
    for _ in range(runs):
        start = time.perf_counter()
        quorvane.markdown_from_bytes_batch(contents, format="pdf", workers=workers)
        best = min(best, time.perf_counter() - start)
    return best


def single_seconds(quorvane, content, runs=3):
    best = float("inf")
    for _ in range(runs):
        start = time.perf_counter()
        quorvane.markdown_from_bytes(content, format="pdf")
        best = min(best, time.perf_counter() - start)
    return best


def scheduled_speed_up(seconds, workers):
    """Total time over the finish time of a pool that gives each free worker
    the next document in list order."""
    free_at = [0.0] * workers
    for duration in seconds:
        heapq.heappush(free_at, heapq.heappop(free_at) + duration)
    return sum(seconds) / max(free_at)


def main():
    import _quorvane

    parser = argparse.ArgumentParser()
    parser.add_argument("--corpus", type=pathlib.Path, default=DEFAULT_CORPUS)
    args = parser.parse_args()
    files = [p for p in sorted(args.corpus.glob("*.pdf")) if p.stem not in UNREADABLE]
    long = [p for p in files if p.stem == LONG_BOOK]
    orders = {
        "longest book last": [p for p in files if p not in long] + long,
        "largest first": sorted(files, key=lambda p: -p.stat().st_size),
    }
    print(f"machine: {os.cpu_count()} cores, load average {os.getloadavg()[0]:.1f}")
    for name, order in orders.items():
        contents = [p.read_bytes() for p in order]
        _quorvane.markdown_from_bytes_batch(contents, format="pdf", workers=1)
        one = best_seconds(_quorvane, contents, 1)
        four = best_seconds(_quorvane, contents, 4)
        singles = [single_seconds(_quorvane, content) for content in contents]
        print(f"{name}: 1 worker {one:.3f} s, 4 workers {four:.3f} s, {one / four:.2f}x; "
              f"scheduled from single times {scheduled_speed_up(singles, 4):.2f}x")


if __name__ == "__main__":
    main()
