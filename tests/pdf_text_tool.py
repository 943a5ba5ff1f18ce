"""The text-item dump tool (tests/tools/pdf_text_dump.cpp) built against the
library, and the word measures that compare its text with peer extractors:
recall (how many of the reference words are present) and order (how many of
them appear in the reference order, by the longest increasing run of
matched positions). Shared by the corpus recall test and the bench."""
import bisect
import collections
import pathlib
import os
import re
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
    """Compiles the dump tool to `out`; None when the libraries are not built.
    Every library the two archives use is named: the linker may take a member
    for a routine that several members define (a string append of the
    standard library), and that member brings what it needs."""
    libraries = [BUILD / "pdf" / "libqv_pdf.a", BUILD / "core" / "libqv_core.a"]
    if not all(lib.exists() for lib in libraries):
        return None
    subprocess.run(["g++", "-std=c++2b", "-O2", "-ffp-contract=off", f"-I{ROOT / 'pdf' / 'include'}",
                    f"-I{ROOT / 'pdf' / 'src'}", f"-I{ROOT / 'core' / 'include'}", str(ROOT / "tests" / "tools" / "pdf_text_dump.cpp"),
                    *map(str, libraries), "-lqpdf", "-ldeflate", "-lfreetype", *_pkg_libs("icu-uc", "libpcre2-8"), "-o", str(out)],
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


# Direction marks and embeddings that some extractors put around runs, and
# control characters that are no white space (a font's map may send a glyph
# to one; a reader sees no character there).
_BIDI_CONTROLS = dict.fromkeys([*map(ord, "\u200e\u200f\u202a\u202b\u202c\u202d\u202e\u2066\u2067\u2068\u2069"),
                                *range(0x00, 0x09), *range(0x0e, 0x1c), 0x7f, *range(0x80, 0x85), *range(0x86, 0xa0)])


# Lone bullet glyphs, which the Markdown writes as list markers ("- "): they
# are list syntax there, not words, so no side counts them.
_BULLETS = frozenset("\u2022\u25cf\u25cb\u25e6")


def words(text):
    return [word for word in unicodedata.normalize("NFKC", text).translate(_BIDI_CONTROLS).split()
            if word not in _BULLETS]


def _longest_increasing(values):
    tails = []
    for value in values:
        at = bisect.bisect_left(tails, value)
        if at == len(tails):
            tails.append(value)
        else:
            tails[at] = value
    return len(tails)


def paired_positions(reference, candidate):
    """The positions in `candidate` of the reference words it holds: the k-th
    occurrence of a word is paired with its k-th occurrence there."""
    positions = collections.defaultdict(list)
    for at, word in enumerate(candidate):
        positions[word].append(at)
    seen = collections.Counter()
    paired = []
    for word in reference:
        k = seen[word]
        seen[word] += 1
        if k < len(positions[word]):
            paired.append(positions[word][k])
    return paired


def compare(reference_pages, candidate_pages):
    """(reference words, found, in order), summed over the reference pages."""
    total = found = ordered = 0
    for page, text in reference_pages.items():
        ref = words(text)
        matched = paired_positions(ref, words(candidate_pages.get(page, "")))
        total += len(ref)
        found += len(matched)
        ordered += _longest_increasing(matched)
    return total, found, ordered


# The Markdown that markdown_from_bytes writes for a PDF: "## Page: N" opens
# the text of page N; everything else is the page's text with Markdown syntax
# around it. The helpers below take that syntax away so that only the words
# the reader sees remain, in the order they are written.
_PAGE_MARKER = re.compile(r"^## Page: (\d+)$")
_COMMENT = re.compile(r"<!--.*?-->", re.S)
_TAG = re.compile(r"</?(?:center|br)\s*/?>", re.I)
_IMAGE = re.compile(r"!\[[^\]]*\]\([^)]*\)")
_LINK = re.compile(r"\[([^\]]*)\]\([^)\s]*\)")
_LINE_PREFIX = re.compile(r"^\\?(?:#{1,6} )?(?:> )?(?:- )?")
_SEPARATOR_ROW = re.compile(r"^\|(?:\s*:?-{3,}:?\s*\|)+\s*$")
_FENCE = re.compile(r"^```")
# A run of emphasis: the same one to three "*" or "_" on both sides of text
# that neither starts nor ends with a space. A lone "*" of the text stays.
_EMPHASIS = re.compile(r"(?<![\w*_])(\*{1,3}|_{1,3})(?=\S)(.+?)(?<=\S)\1(?![\w*_])")
# A backslash escape of ASCII punctuation: the character as written. While
# the syntax is taken away, an escaped character stands as a private-use
# code point so that no rule above mistakes it for syntax.
_ESCAPE = re.compile(r"\\([!-/:-@\[-`{-~])")
_ESCAPED_BASE = 0xF0000
_ESCAPED = re.compile("[\U000F0000-\U000F007F]")


def markdown_pages(markdown):
    """Page number to the page's Markdown text, from the page markers. Text
    before the first marker is left out; a page that comes twice is joined."""
    pages = collections.defaultdict(list)
    page = None
    for line in markdown.splitlines():
        marker = _PAGE_MARKER.match(line)
        if marker:
            page = int(marker.group(1))
        elif page is not None:
            pages[page].append(line)
    return {page: "\n".join(lines) for page, lines in pages.items()}


def markdown_plain_text(markdown):
    """The words of Markdown text without its syntax: comments, centring tags,
    image placeholders, link targets, heading, quote and list prefixes, code
    fences, table pipes and separator rows, emphasis markers, and the
    backslashes of escaped punctuation."""
    text = _ESCAPE.sub(lambda m: chr(_ESCAPED_BASE + ord(m.group(1))), markdown)
    text = _COMMENT.sub(" ", text)
    text = _TAG.sub(" ", text)
    text = _IMAGE.sub(" ", text)
    text = _LINK.sub(r"\1", text)
    plain = []
    for line in text.splitlines():
        if _FENCE.match(line) or _SEPARATOR_ROW.match(line.strip()):
            continue
        line = _LINE_PREFIX.sub("", line)
        if line.startswith("|"):
            line = line.replace("|", " ")
        plain.append(_EMPHASIS.sub(r"\2", line))
    return _ESCAPED.sub(lambda m: chr(ord(m.group(0)) - _ESCAPED_BASE), "\n".join(plain))


def markdown_text_pages(module, path):
    """Page number to the plain text of the page in the Markdown that the
    module writes for the PDF at `path` (empty when the conversion fails)."""
    try:
        markdown = module.markdown_from_bytes(pathlib.Path(path).read_bytes())
    except Exception:  # a document the module refuses counts as no text
        return {}
    return {page: markdown_plain_text(text) for page, text in markdown_pages(markdown).items()}
