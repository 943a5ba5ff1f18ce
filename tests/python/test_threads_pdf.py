"""PDF conversions from many Python threads: eight threads converting
different corpus PDFs at once get the results of the same calls made one
after another, and the interpreter keeps running other threads while a long
PDF is converted."""
import concurrent.futures
import itertools
import threading

from conftest import corpus_documents
from fixtures.corpus_calls import calls_for, outcome

THREADS = 8
SIZE_LIMIT = 400_000
LONG_DOCUMENT = "long-freeculture-352p.pdf"


def tasks_for(qv, files):
    per_file = [[((path.name, label), call, (qv, path.read_bytes())) for label, call in calls_for(path)]
                for path in files]
    return [task for group in itertools.zip_longest(*per_file) for task in group if task is not None]


def test_eight_threads_give_the_sequential_results(qv, corpus):
    files = [p for p in corpus_documents(("pdf",)) if p.stat().st_size <= SIZE_LIMIT]
    tasks = tasks_for(qv, files)
    alone = {key: outcome(call, *args) for key, call, args in tasks}
    with concurrent.futures.ThreadPoolExecutor(max_workers=THREADS) as pool:
        futures = {key: pool.submit(outcome, call, *args) for key, call, args in tasks}
        at_once = {key: future.result() for key, future in futures.items()}
    for key, _, _ in tasks:
        assert at_once[key] == alone[key], f"{key}: result differs when run alongside other threads"


def test_other_threads_run_during_a_long_conversion(qv, corpus):
    data = (corpus / "pdf" / LONG_DOCUMENT).read_bytes()
    started = threading.Event()
    result = {}

    def convert():
        started.set()
        result["markdown"] = qv.markdown_from_bytes(data)

    worker = threading.Thread(target=convert)
    worker.start()
    started.wait()
    steps = 0
    while worker.is_alive():
        steps += 1
    worker.join()
    # With the interpreter lock held for the whole conversion this loop could
    # not advance until the conversion had ended.
    assert steps > 100_000
    assert "<!-- quorvane: kind=pdf" in result["markdown"]
