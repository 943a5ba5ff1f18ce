"""The text-item dump tool (tests/tools/pdf_text_dump.cpp) built against the
library, and the word measures that compare its text with peer extractors:
recall (how many of the reference words are present) and order (how many of
them appear in the reference order, by the longest increasing run of
matched positions). Shared by the corpus recall test and the bench."""
import bisect
import collections
import difflib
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


def build_dump_tool(out, root=ROOT, build=BUILD):
    """Compiles the dump tool to `out`; None when the libraries are not built.
    `root` and `build` name the source tree and its build folder whose
    headers and libraries the tool uses (another checkout's, to measure it).
    Every library the archives use is named: the linker may take a member
    for a routine that several members define (a string append of the
    standard library), and that member brings what it needs."""
    root, build = pathlib.Path(root), pathlib.Path(build)
    libraries = [build / "pdf" / "libqv_pdf.a", build / "markdown" / "libqv_markdown.a", build / "core" / "libqv_core.a"]
    if not all(lib.exists() for lib in libraries):
        return None
    subprocess.run(["g++", "-std=c++2b", "-O2", "-ffp-contract=off", f"-I{root / 'pdf' / 'include'}",
                    f"-I{root / 'pdf' / 'src'}", f"-I{root / 'core' / 'include'}", str(ROOT / "tests" / "tools" / "pdf_text_dump.cpp"),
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


# The lost-words report: the words that pdftotext and pypdfium2 both read in
# a file more often than its Markdown writes them (NFKC, casefolded, counted
# as a multiset over the whole file), sorted by what our own extraction says
# about the text they come from. Words of hidden text (invisible, in
# rendering mode 3, or wholly outside the page's visible box), of margin line
# numbers, and of running lines and folios are dropped on purpose; the rest
# is lost. A word that the Markdown writes in two or three pieces (a
# reference number set apart from the word it marks: "cattle.” 6" for
# "cattle.”6") is not lost.
LOST_CATEGORIES = ("hidden", "margin", "running", "rest")

# A running line is one of the first or last RUNNING_EDGE_LINES lines of its
# page whose text (digits set aside) stands at about the same height
# (RUNNING_HEIGHT of the page's height, from the nearer edge) on at least
# RUNNING_PAGES pages of the file, as the writer finds running lines.
RUNNING_EDGE_LINES = 5
RUNNING_HEIGHT = 0.02
RUNNING_PAGES = 3
# A folio is a page number (or "page 3", "3 of 9", a roman numeral) within
# this share of the page's height from its top or bottom edge (100/792, the
# folio band at the foot).
FOLIO_BAND = 0.13
# Margin line numbers: at least this many bare numbers (a letter before one
# is allowed, as proofs mark lines "S32") in one column at the side of all
# other text of the page, most of them one more than the one above.
MARGIN_NUMBERS = 5
MARGIN_COUNTING_SHARE = 0.8
# Items whose left or right edges lie within this many points form a column;
# a column stands at the page's side when it ends this close to the other
# text's edge, or beyond it.
MARGIN_ALIGN = 3.0
MARGIN_SIDE_SLACK = 2.0

_FOLIO = re.compile(r"^(?:page\s*)?(?:\d{1,4}|[ivxlc]{1,7})(?:\s*(?:of|/)\s*\d{1,4})?$")
_MARGIN_NUMBER = re.compile(r"^[A-Za-z]?(\d{1,4})$")


def folded_words(text):
    """The words of `text`, casefolded, that hold a letter or a digit: leaders,
    lone punctuation and symbols of private-use codes are no words a reader
    needs."""
    return [word.casefold() for word in words(text) if any(unicodedata.category(c)[0] in "LN" for c in word)]


def marked_items(tool, path, timeout=300):
    """The page boxes ({page: (left, bottom, right, top)}) and the text items
    (page, x, y, width, size, marks, text) that the dump tool gives with its
    marks."""
    result = subprocess.run([str(tool), "--marks", str(path)], capture_output=True, timeout=timeout,
                            env=_plain_environment())
    boxes, items = {}, []
    for line in result.stdout.decode("utf-8", "replace").splitlines():
        fields = line.split("\t", 8)
        if len(fields) == 7 and fields[6] == "box":
            boxes[int(fields[1])] = tuple(map(float, fields[2:6]))
        elif len(fields) == 9 and fields[6] == "text":
            items.append((int(fields[1]), *map(float, fields[2:6]), fields[7], fields[8]))
    return boxes, items


def _lines(items):
    """Items joined into lines: those of one page on one baseline (to a
    tenth of their size), left to right; (page, y, text) top down."""
    lines = collections.defaultdict(list)
    for page, x, y, width, size, marks, text in items:
        lines[(page, round(y / max(size, 1.0) * 10))].append((x, text, y))
    joined = [(page, pieces[0][2], " ".join(text for _, text, _ in sorted(pieces)))
              for (page, _), pieces in lines.items()]
    return sorted(joined, key=lambda line: (line[0], -line[1]))


def _height_from_edge(y, box):
    left, bottom, right, top = box
    return min(top - y, y - bottom) / max(top - bottom, 1.0)


def running_line_words(items, boxes):
    """The words of running lines and folios (see RUNNING_EDGE_LINES and
    FOLIO_BAND)."""
    by_page = collections.defaultdict(list)
    for line in _lines(items):
        by_page[line[0]].append(line)
    edge_lines = collections.defaultdict(list)  # text key -> [(page, height, words)]
    found = collections.Counter()
    for page, lines in by_page.items():
        box = boxes.get(page, (0.0, 0.0, 612.0, 792.0))
        for at, (_, y, text) in enumerate(lines):
            line_words = folded_words(text)
            height = _height_from_edge(y, box)
            if height < FOLIO_BAND and _FOLIO.match(" ".join(line_words)):
                found.update(line_words)
            elif at < RUNNING_EDGE_LINES or at >= len(lines) - RUNNING_EDGE_LINES:
                # The folio may stand on either side of a running title.
                key = " ".join(re.sub(r"\d+", "#", word) for word in line_words if not word.isdigit())
                edge_lines[key].append((page, height, line_words))
    for entries in edge_lines.values():
        for page, height, line_words in entries:
            pages = {other for other, other_height, _ in entries if abs(other_height - height) <= RUNNING_HEIGHT}
            if len(pages) >= RUNNING_PAGES:
                found.update(line_words)
    return found


def _counting_column(column):
    """Whether the numbers of a column (top down) mostly count up by one."""
    values = [value for _, value, _ in sorted(column, key=lambda entry: -entry[0])]
    steps = [b - a == 1 for a, b in zip(values, values[1:])]
    return len(values) >= MARGIN_NUMBERS and sum(steps) >= MARGIN_COUNTING_SHARE * len(steps)


def margin_number_words(items):
    """The words of margin line numbers: per page, a column of bare numbers
    counting down the page, at the side of the page's other text."""
    found = collections.Counter()
    by_page = collections.defaultdict(list)
    for item in items:
        by_page[item[0]].append(item)
    for page_items in by_page.values():
        numbers, others = [], []
        for _, x, y, width, size, _, text in page_items:
            number = _MARGIN_NUMBER.match(text.strip())
            (numbers if number else others).append((x, x + max(width, 0.0), y, text, number))
        if len(numbers) < MARGIN_NUMBERS or not others:
            continue
        text_left = min(left for left, _, _, _, _ in others)
        text_right = max(right for _, right, _, _, _ in others)
        taken = set()
        for edge in (0, 1):  # left-aligned columns, then right-aligned ones
            columns = collections.defaultdict(list)
            for at, entry in enumerate(numbers):
                columns[round(entry[edge] / MARGIN_ALIGN)].append(at)
            for members in columns.values():
                column = [(numbers[at][2], int(numbers[at][4].group(1)), at) for at in members if at not in taken]
                lefts = [numbers[at][0] for at in members]
                rights = [numbers[at][1] for at in members]
                beside = (max(rights) <= text_left + MARGIN_SIDE_SLACK or
                          min(lefts) >= text_right - MARGIN_SIDE_SLACK)
                if beside and _counting_column(column):
                    for _, _, at in column:
                        taken.add(at)
                        found.update(folded_words(numbers[at][3]))
        del taken
    return found


def lost_words(reference_pages, pdfium_pages_, markdown_text):
    """The multiset of words that both readers find in the file more often
    than `markdown_text` (the file's plain Markdown text) holds them."""
    reference = collections.Counter(folded_words(" ".join(reference_pages.values())))
    peer = collections.Counter(folded_words(" ".join(pdfium_pages_.values())))
    written = folded_words(markdown_text)
    joined = collections.Counter(a + b for a, b in zip(written, written[1:]))
    joined.update(a + b + c for a, b, c in zip(written, written[1:], written[2:]))
    return (reference & peer) - collections.Counter(written) - joined


def sort_lost_words(lost, boxes, items):
    """{category: Counter} of the lost words: each lost occurrence goes to the
    first category (in LOST_CATEGORIES order) whose text still holds an
    occurrence of the word, the remainder to the rest."""
    shown = [item for item in items if item[5] == "-"]
    held = {
        "hidden": collections.Counter(word for item in items if item[5] != "-" for word in folded_words(item[6])),
        "margin": margin_number_words(shown),
        "running": running_line_words(shown, boxes),
    }
    sorted_words = {category: collections.Counter() for category in LOST_CATEGORIES}
    for word, count in lost.items():
        for category in LOST_CATEGORIES[:-1]:
            take = min(count, held[category][word])
            if take:
                sorted_words[category][word] += take
                count -= take
        if count:
            sorted_words["rest"][word] += count
    return sorted_words


# Changed letters: a lost word that the Markdown writes at the same place
# with other letters (a glyph read through the wrong encoding or map: "aódz"
# for "łódź", "piø" for "più", "ilo[" for "ilość"). The pdftotext words of
# each page and the Markdown's are aligned; in a stretch where the two
# differ, a lost word is changed when a written word taken in order has
# letters of its own that keep at least CHANGED_SIMILARITY of the word's
# letters in order, without being them, and where a letter outside ASCII is
# among those that differ (two ASCII words side by side are two words, not
# a misread glyph). Only letters count: marks, digits
# and punctuation set apart or joined ("anderson∗", "browser.[9]", "1st"
# for "1 st") change no letter, and a written word whose letters the next
# written word completes is a word split in two, not changed.
CHANGED_SIMILARITY = 0.5


def _letters(word):
    return "".join(c for c in word if unicodedata.category(c)[0] == "L")


def _changed_word(reference, written, following):
    letters, written_letters = _letters(reference), _letters(written)
    if not written_letters or written_letters == letters:
        return False
    if letters.startswith(written_letters) and _letters(written + following).startswith(letters):
        return False
    if written_letters.startswith(letters):  # glued to what follows
        return False
    matcher = difflib.SequenceMatcher(None, letters, written_letters, autojunk=False)
    differing = "".join(letters[i1:i2] + written_letters[j1:j2]
                        for tag, i1, i2, j1, j2 in matcher.get_opcodes() if tag != "equal")
    return not differing.isascii() and matcher.ratio() >= CHANGED_SIMILARITY


def changed_letter_words(reference_pages, written_pages):
    """The multiset of reference words that the written pages hold at their
    place with other letters, page by page."""
    changed = collections.Counter()
    for page, text in reference_pages.items():
        reference = folded_words(text)
        written = folded_words(written_pages.get(page, ""))
        matcher = difflib.SequenceMatcher(None, reference, written, autojunk=False)
        for tag, i1, i2, j1, j2 in matcher.get_opcodes():
            if tag == "replace":
                changed.update(_paired_changes(reference[i1:i2], written[j1:j2 + 1], j2 - j1))
    return changed


def _paired_changes(reference, written, count):
    """The reference words of a stretch where the two texts differ that one
    of the `count` written words, taken in order, gives with other letters
    (`written` holds the word after the stretch too, when there is one)."""
    found, j = [], 0
    for word in reference:
        match = next((k for k in range(j, count)
                      if _changed_word(word, written[k], written[k + 1] if k + 1 < len(written) else "")), None)
        if match is not None:
            found.append(word)
            j = match + 1
    return found


def move_changed_letters(report, changed):
    """Moves the rest words of a lost-words report that the Markdown wrote
    with changed letters into its "changed" category."""
    report["changed"] = collections.Counter()
    for word, count in list(report["rest"].items()):
        take = min(count, changed[word])
        if not take:
            continue
        report["changed"][word] = take
        report["rest"][word] -= take
    report["rest"] = +report["rest"]
    return report


def markdown_text(module, path):
    """The plain text of the Markdown the module writes for the PDF (empty
    when the conversion fails)."""
    return "\n".join(markdown_text_pages(module, path).values())


def lost_word_report(tool, module, path, reference_pages, pdfium_pages_):
    boxes, items = marked_items(tool, path)
    written_pages = markdown_text_pages(module, path)
    report = sort_lost_words(lost_words(reference_pages, pdfium_pages_, "\n".join(written_pages.values())), boxes,
                             items)
    return move_changed_letters(report, changed_letter_words(reference_pages, written_pages))


# The glued class: a token of the Markdown that is two or more words both
# readers read, written with no space between them ("wasthe" for "was the").
# The parts must stand next to each other, in that order, in pdftotext's
# text, and a token counts only as far as it occurs more often than both
# readers read it as one word ("into" is a word of its own).
GLUED_MAX_PARTS = 4


def _joins_of_neighbours(reference_words, common):
    """The tokens made of 2 to GLUED_MAX_PARTS neighbouring reference words
    that both readers read."""
    joins = set()
    for at in range(len(reference_words)):
        token = reference_words[at]
        if token not in common:
            continue
        for end in range(at + 1, min(at + GLUED_MAX_PARTS, len(reference_words))):
            if reference_words[end] not in common:
                break
            token += reference_words[end]
            joins.add(token)
    return joins


def glued_words(reference_pages, pdfium_pages_, markdown_text):
    """The multiset of tokens that `markdown_text` writes gluing two or more
    words both readers read, beyond the times both read the token itself."""
    reference_words = folded_words(" ".join(reference_pages.values()))
    common = collections.Counter(reference_words) & collections.Counter(
        folded_words(" ".join(pdfium_pages_.values())))
    joins = _joins_of_neighbours(reference_words, common)
    written = collections.Counter(word for word in folded_words(markdown_text) if word in joins)
    return written - common


def glued_word_report(module, path, reference_pages, pdfium_pages_):
    return glued_words(reference_pages, pdfium_pages_, markdown_text(module, path))


def _report_one(arguments):
    tool, module_dir, path = arguments
    import sys

    sys.path.insert(0, str(module_dir))
    import _quorvane

    try:
        pdfium = pdfium_pages(path)
    except Exception:  # a document pdfium cannot open counts as no text
        pdfium = {}
    return path, lost_word_report(tool, _quorvane, path, pdftotext_pages(path), pdfium)


def format_lost_words(words_):
    return " ".join(f"{word}×{count}" if count > 1 else word for word, count in sorted(words_.items()))


def main(argv=None):
    """`lost-words`: the lost-words report over the corpus PDFs (or the files
    named), per file and in total: the rest count, the counts of the words
    dropped on purpose, and the rest words."""
    import argparse
    import concurrent.futures
    import sys
    import tempfile

    parser = argparse.ArgumentParser(prog="pdf_text_tool.py")
    parser.add_argument("command", choices=["lost-words"])
    parser.add_argument("--module-dir", type=pathlib.Path, default=BUILD / "python",
                        help="the build's python folder (its build folder and source tree are two and three up)")
    parser.add_argument("--corpus", type=pathlib.Path,
                        default=pathlib.Path(os.environ.get("QUORVANE_CORPUS") or ROOT.parent / "shared" / "corpus"))
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("files", nargs="*", type=pathlib.Path)
    args = parser.parse_intermixed_args(argv)
    module_dir = args.module_dir.resolve()
    files = args.files or sorted((args.corpus / "pdf").glob("*.pdf"))
    with tempfile.TemporaryDirectory() as folder:
        out = pathlib.Path(folder) / "pdf_text_dump"
        try:
            tool = build_dump_tool(out, root=module_dir.parents[2], build=module_dir.parent)
        except subprocess.CalledProcessError:
            # A tree older than the tool's headers: the items are marked by
            # this checkout's extraction instead.
            print(f"the dump tool does not build against {module_dir.parents[2]}; marks come from this checkout",
                  file=sys.stderr)
            tool = build_dump_tool(out)
        if tool is None:
            raise SystemExit(f"the libraries beside {module_dir} are not built")
        totals = collections.Counter()
        with concurrent.futures.ProcessPoolExecutor(args.jobs) as pool:
            for path, report in pool.map(_report_one, [(tool, module_dir, path) for path in files]):
                counts = {category: sum(report[category].values()) for category in LOST_CATEGORIES}
                totals.update(counts)
                dropped = " ".join(f"{category} {counts[category]}" for category in LOST_CATEGORIES[:-1])
                changed = sum(report["changed"].values())
                totals["changed"] += changed
                print(f"{path.name}\trest {counts['rest']}\t({dropped})\t{format_lost_words(report['rest'])}"
                      f"\tchanged {changed}\t{format_lost_words(report['changed'])}", flush=True)
        print("TOTAL\trest {rest}\t(hidden {hidden} margin {margin} running {running})\tchanged {changed}"
              .format(**totals))


if __name__ == "__main__":
    main()
