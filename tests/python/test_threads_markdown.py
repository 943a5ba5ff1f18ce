"""Conversions release the interpreter lock: other Python threads keep running."""
import threading
import time

from fixtures.render_workbooks import workbook


def large_workbook():
    rows = [[f"r{r}c{c}" for c in range(30)] for r in range(5000)]
    return workbook([("Big", rows)])


def ticks_during(call):
    """Runs `call` on another thread; counts how often this thread ran meanwhile."""
    window = {}
    done = threading.Event()

    def run():
        window["start"] = time.perf_counter_ns()
        call()
        window["end"] = time.perf_counter_ns()
        done.set()

    worker = threading.Thread(target=run)
    ticks = []
    worker.start()
    while not done.is_set():
        ticks.append(time.perf_counter_ns())
    worker.join()
    # The middle half of the call: well inside the work, away from the
    # Python code around it.
    quarter = (window["end"] - window["start"]) // 4
    low, high = window["start"] + quarter, window["end"] - quarter
    return sum(low < t < high for t in ticks)


def test_other_threads_run_while_a_large_workbook_converts(qv):
    content = large_workbook()
    assert ticks_during(lambda: qv.markdown_from_bytes(content)) > 100


def test_other_threads_run_during_a_batch_and_a_docling_export(qv):
    content = large_workbook()
    assert ticks_during(lambda: qv.markdown_from_bytes_batch([content, content], workers=2)) > 100
    csv = b"".join(b"a,b,c,d\n" for _ in range(20000))
    assert ticks_during(lambda: qv.docling_from_bytes(csv, "csv")) > 100
