"""Eight Python threads converting different corpus files at once, through
every landed function that applies to each file, get exactly the results of
the same calls made one after another. Runs under the sanitizer build too,
where it shows data races that corrupt memory and leaks on shared paths."""
import concurrent.futures
import itertools

from conftest import OFFICE_KINDS, corpus_documents, kind_of
from fixtures.corpus_calls import COMMON_WORD_PATCH, PACKAGE_KIND, calls_for, outcome

THREADS = 8
# Per kind, the smaller files: every reader path, a short run time.
FILES_PER_KIND = 6
SIZE_LIMIT = 400_000


def selection():
    chosen = []
    for kind in OFFICE_KINDS:
        small = [p for p in corpus_documents((kind,)) if p.stat().st_size <= SIZE_LIMIT]
        chosen += sorted(small, key=lambda p: p.stat().st_size)[-FILES_PER_KIND:]
    return chosen


def single_document_tasks(qv, files):
    """(key, call, args) for every applicable function of every file, taken
    round-robin over the files so that neighbouring tasks read different files."""
    per_file = []
    for path in files:
        data = path.read_bytes()
        per_file.append([((kind_of(path), path.name, label), call, (qv, data)) for label, call in calls_for(path)])
    return [task for group in itertools.zip_longest(*per_file) for task in group if task is not None]


def creation_tasks(qv, sequential):
    """Document creation from each file's compact Markdown, as computed alone."""
    tasks = []
    for (kind, name, label), (status, markdown) in sequential.items():
        if label == "markdown compact" and status == "ok":
            tasks.append(((kind, name, "create_document_from_markdown"), qv.create_document_from_markdown,
                          (markdown, PACKAGE_KIND[kind])))
    return tasks


def batch_tasks(qv, files):
    """The batch functions over all selected files of a kind, on two workers
    each: pools started from several threads at once."""
    tasks = []
    for kind in OFFICE_KINDS:
        contents = [p.read_bytes() for p in files if kind_of(p) == kind]
        tasks.append(((kind, "markdown_from_bytes_batch"),
                      lambda c=contents, f=kind: qv.markdown_from_bytes_batch(c, format=f, workers=2), ()))
        if kind != "csv":
            function = getattr(qv, f"_patch_{kind}_batch_json_with_report")
            tasks.append(((kind, function.__name__),
                          lambda c=contents, fn=function: fn(c, COMMON_WORD_PATCH, workers=2), ()))
    return tasks


def run_alone(tasks):
    return {key: outcome(call, *args) for key, call, args in tasks}


def run_at_once(tasks):
    with concurrent.futures.ThreadPoolExecutor(max_workers=THREADS) as pool:
        futures = {key: pool.submit(outcome, call, *args) for key, call, args in tasks}
        return {key: future.result() for key, future in futures.items()}


def assert_same(alone, at_once, keys):
    for key in keys:
        assert at_once[key] == alone[key], f"{key}: result differs when run alongside other threads"


def test_threads_give_the_sequential_results(qv, corpus):
    files = selection()
    assert len({kind_of(p) for p in files}) == len(OFFICE_KINDS)
    tasks = single_document_tasks(qv, files)
    alone = run_alone(tasks)
    tasks += creation_tasks(qv, alone)
    alone.update(run_alone(tasks[len(alone):]))
    at_once = run_at_once(tasks)
    assert_same(alone, at_once, [key for key, _, _ in tasks])


def test_batches_from_several_threads_give_the_sequential_results(qv, corpus):
    tasks = batch_tasks(qv, selection())
    alone = run_alone(tasks)
    at_once = run_at_once(tasks * 2)
    for key, _, _ in tasks:
        # Which document's error a failing batch reports may depend on timing:
        # compare the status there, the whole result otherwise.
        if alone[key][0] == "ok":
            assert at_once[key] == alone[key], key
        else:
            assert at_once[key][0] == alone[key][0], key
