"""The text-item dump tool (tests/tools/pdf_text_dump.cpp) built against the
library, and the word measures that compare its text with peer extractors:
recall (how many of the reference words are present) and order (how many of
them appear in the reference order, by the longest increasing run of
matched positions). Shared by the corpus recall test and the bench."""
import bisect
import collections
import pathlib
import os
import subprocess
import unicodedata

ROOT = pathlib.Path(__file__).resolve().parents[1]
BUILD = ROOT / "build" / "dev"


def _pkg_libs(*names):
    result = subprocess.run(["pkg-config", "--libs", *names], capture_output=True, text=True, check=True,
                            env=_plain_environment())
    return result.stdout.split()


def _plain_environment():
    """The environment without the sanitizer runtime that the sanitizer suite
    preloads: the compiler and the uninstrumented tool run as usual."""
    return {key: value for key, value in os.environ.items()
            if key not in ("LD_PRELOAD", "ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS", "PYTHONMALLOC")}


def build_dump_tool(out):
    """Compiles the dump tool to `out`; None when the libraries are not built."""
    libraries = [BUILD / "pdf" / "libqv_pdf.a", BUILD / "core" / "libqv_core.a"]
    if not all(lib.exists() for lib in libraries):
        return None
    subprocess.run(["g++", "-std=c++2b", "-O2", "-ffp-contract=off", f"-I{ROOT / 'pdf' / 'include'}",
                    f"-I{ROOT / 'core' / 'include'}", str(ROOT / "tests" / "tools" / "pdf_text_dump.cpp"),
                    *map(str, libraries), "-lqpdf", "-lfreetype", *_pkg_libs("icu-uc"), "-o", str(out)],
                   check=True, env=_plain_environment())
    return out


def our_pages(tool, path, timeout=300):
    """Page number to the list of item texts (content text only), and the error text if any."""
    result = subprocess.run([str(tool), str(path)], capture_output=True, timeout=timeout, env=_plain_environment())
    pages = collections.defaultdict(list)
    for line in result.stdout.decode("utf-8", "replace").splitlines():
        fields = line.split("\t", 7)
        if len(fields) == 8 and fields[6] == "text":
            pages[int(fields[1])].append(fields[7])
    return pages, result.stderr.decode("utf-8", "replace").strip()


def pdftotext_pages(path):
    result = subprocess.run(["pdftotext", "-enc", "UTF-8", str(path), "-"], capture_output=True, timeout=300,
                            env=_plain_environment())
    text = result.stdout.decode("utf-8", "replace")
    return {i + 1: page for i, page in enumerate(text.split("\f")) if page.strip()}


def pdfium_pages(path):
    import pypdfium2

    pages = {}
    document = pypdfium2.PdfDocument(str(path))
    try:
        for index in range(len(document)):
            page = document[index]
            textpage = page.get_textpage()
            pages[index + 1] = textpage.get_text_range()
            textpage.close()
            page.close()
    finally:
        document.close()
    return pages


# Direction marks and embeddings that some extractors put around runs.
_BIDI_CONTROLS = dict.fromkeys(map(ord, "\u200e\u200f\u202a\u202b\u202c\u202d\u202e\u2066\u2067\u2068\u2069"))


def words(text):
    return unicodedata.normalize("NFKC", text).translate(_BIDI_CONTROLS).split()


def _longest_increasing(values):
    tails = []
    for value in values:
        at = bisect.bisect_left(tails, value)
        if at == len(tails):
            tails.append(value)
        else:
            tails[at] = value
    return len(tails)


def compare(reference_pages, candidate_pages):
    """(reference words, found, in order), summed over the reference pages."""
    total = found = ordered = 0
    for page, text in reference_pages.items():
        ref = words(text)
        got = words(candidate_pages.get(page, ""))
        positions = collections.defaultdict(list)
        for at, word in enumerate(got):
            positions[word].append(at)
        seen = collections.Counter()
        matched = []
        for word in ref:
            k = seen[word]
            seen[word] += 1
            if k < len(positions[word]):
                matched.append(positions[word][k])
        total += len(ref)
        found += len(matched)
        ordered += _longest_increasing(matched)
    return total, found, ordered
