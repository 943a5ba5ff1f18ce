#pragma once
// Inside the PDF library: the one analysis of a PDF file: acceptance and loading, classification
// and the pages that need OCR, the document title, and (unless the document
// is a scan) the extracted text, the structure tree and the Markdown, with
// the quality checks that may still discard the Markdown or change the
// verdict. Runs on the calling thread and keeps nothing between calls.
#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/errors.hpp"
#include "core/ir.hpp"
#include "cmap/bcmap_loaders.hpp"
#include "load/classify.hpp"
#include "load/load_document.hpp"
#include "writer/markdown_options.hpp"
#include "writer/page_markdown.hpp"

namespace folioscope {

// How far one analysis goes.
enum class OutputLevel : std::uint8_t {
    DetectOnly,  // classification, pages needing OCR and title
    Text,        // also the extraction, the structure tree and the unreadable-page filter
    Markdown,    // everything
};

struct PdfOptions {
    PageSelection page_selection = PageSelection::sample(8);
    std::uint32_t min_text_ops = 3;
    float text_ratio_threshold = 0.6f;
    MarkdownOptions markdown;
    std::optional<std::set<std::uint32_t>> page_filter;  // restricts extraction to these pages
    bool force_extract = false;                           // extract Scanned and ImageBased documents too
    OutputLevel output_level = OutputLevel::Markdown;
};

struct PdfAnalysis {
    std::vector<std::uint32_t> pages_needing_ocr;  // ascending, no duplicates
    // The document's Markdown page by page as the writer gave it (none: the
    // analysis kept no Markdown). It is never held joined: the document's
    // Markdown is `joined_markdown` of the pages.
    std::optional<std::vector<PageMarkdown>> markdown;
    std::optional<std::string> title;
    std::uint32_t page_count = 0;
    float confidence = 0.0f;
    bool has_encoding_issues = false;
    PdfClassification classification = PdfClassification::TextBased;
};

// Checks, loads and analyses the bytes. `bcmaps` is the binary CMap folder
// the caller found while it held the interpreter lock.
std::expected<PdfAnalysis, InspectError> process_pdf(std::string_view bytes, PdfOptions options,
                                                     const BcmapsDir& bcmaps);

// The figures of an analysis as the document IR and the reports carry them.
quorvane::PdfDiagnostics analysis_diagnostics(const PdfAnalysis& analysis);

// The written pages, each trimmed (text before the first page counts as page
// 1 when it is not blank); with some page numbered 2 or more and a page count
// above 0, pages 1..page_count each get one entry (empty when missing, the
// first when written twice), followed by any other numbers. The pages' text
// moves into the result.
std::vector<quorvane::PdfPage> document_pages(std::vector<PageMarkdown> written, std::uint64_t page_count);

// The Info dictionary's Title, when Info is a reference to a dictionary and
// Title a string held directly in it.
std::optional<std::string> read_document_title(const Document& document);

// The page numbers 1..=page_count that the filter holds (every page without one).
std::vector<std::uint32_t> processed_pages(std::uint32_t page_count,
                                           const std::optional<std::set<std::uint32_t>>& filter);

// Text whose visible characters (apart from Markdown's "#", "*", "-", "|")
// are mostly neither letters nor digits, judged on at least 50 of them.
// Leaders (a dot, middle dot, underscore or the like repeated three times
// or more, spaced or not) and mathematical symbols are not signs of garbage
// and are not judged; nor, in text that shows at least three mathematical
// symbols or whose brackets pair up (a program, formulas in any font), are
// the ASCII operators and brackets between its terms. Box-drawing characters
// and block elements are not judged either: they draw a table's rules or a
// chart's bars.
bool looks_like_garbage(std::string_view text);

// Text that reads as bytes decoded in the wrong single-byte encoding: many
// C1 controls, or mostly Latin-1 supplement characters with few ASCII letters.
// Leaders are not judged.
bool is_misdecoded_text(std::string_view text);

// What the two checks above count in a text. Counts of several texts add up
// to those of the texts joined, so a document's counts are its pages' sum
// (a leader does not run on from one text into the next added with "+=").
struct TextCounts {
    std::size_t counted = 0;        // neither white space, a Markdown mark nor a leader
    std::size_t alphanumeric = 0;   // among those
    std::size_t formula_signs = 0;  // among those, ASCII operators and brackets and the middle dot
    std::size_t math_symbols = 0;   // mathematical operators and arrows (not counted)
    std::size_t visible = 0;        // not white space nor a leader
    std::size_t c1 = 0;             // among those, U+0080..U+009F
    std::size_t latin1 = 0;         // among those, U+00A0..U+00FF
    std::size_t ascii_letters = 0;  // in the whole text
    // Opening "(", "[", "{" and closing ")", "]", "}" among the counted
    // characters.
    std::array<std::size_t, 6> brackets{};

    // `program` marks text set in a monospace font: its ASCII punctuation is
    // the punctuation of a program listing and is not counted.
    void add(std::string_view text, bool program = false);
    TextCounts& operator+=(const TextCounts& other);
    bool garbage() const;      // looks_like_garbage of the counted text
    bool misdecoded() const;   // is_misdecoded_text of the counted text
    // Whether the brackets make pairs, so that the text is set out as a
    // program or formulas are.
    bool brackets_pair_up() const;
    void count_bracket(char32_t c, int sign);

  private:
    void tally(char32_t c, bool program, int sign);
    char32_t leader_ = 0;          // the leader character of the run being read
    bool leader_program_ = false;  // whether that run is program text
    std::size_t leader_run_ = 0;   // its length so far (white space between does not break it)
};

// Signs of wrong character decoding in Markdown: U+FFFD, or many "$" signs
// standing between two letters.
bool shows_encoding_issues(std::string_view markdown);

// What the check above counts in a text. Texts framed by line breaks add up
// to the text they make joined, so a document's signs are its pages'.
struct EncodingSigns {
    bool replacement = false;         // a U+FFFD
    std::size_t dollars = 0;          // "$" signs
    std::size_t between_letters = 0;  // among those, with an ASCII letter on each side

    void add(std::string_view markdown);
    bool shown() const;  // shows_encoding_issues of the added text
};

// The checks above on the document's Markdown (`joined_markdown` of the
// pages), read page by page, so the document is never held joined: its text
// counts (page markers included) and its signs of wrong decoding.
TextCounts markdown_text_counts(std::span<const PageMarkdown> pages, const MarkdownOptions& options);
// Whether markdown_text_counts(pages, options).visible exceeds `limit`,
// read only as far as needed to tell.
bool markdown_visible_above(std::span<const PageMarkdown> pages, const MarkdownOptions& options, std::size_t limit);
bool shows_encoding_issues(std::span<const PageMarkdown> pages);

}  // namespace folioscope
