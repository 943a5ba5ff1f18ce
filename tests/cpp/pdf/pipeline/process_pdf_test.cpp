/*
 * Runs whole PDFs, built in memory, through process_pdf and checks the classification, the
 * Markdown, the title and the pages listed for OCR. The helpers turn lines of text into content
 * streams, wrap those into a document and unwrap the analysis, so a test mostly states its pages
 * and its expectations. Tests that need other fonts or an empty page tree drive PdfBuilder
 * themselves. Text is looked up in the joined Markdown, which exists only if the analysis kept
 * any, so that is asserted first.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf_support/pdf_builder.hpp"
#include "pipeline/pdf_analysis.hpp"
#include "writer/postprocess.hpp"

namespace folioscope {
namespace {

using testing::PdfBuilder;
using testing::ref;

// The resource entry has to define /F1, because that is the font name content_of selects in each
// text object.
constexpr const char* kFont = "/Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica "
                              "/Encoding /WinAnsiEncoding >> >>";

// Content showing each line in its own text object; `mode` is the text
// rendering mode (3 draws nothing).
std::string content_of(const std::vector<std::string>& lines, int mode = 0) {
    std::string content;
    int y = 720;
    for (const auto& line : lines) {
        // BT resets the text position, so each Td counts from the page origin: the first line sits
        // at y 720, the second at 704. The line goes unescaped into a PDF literal string, so it
        // must hold no backslash and no unbalanced parenthesis.
        content += "BT /F1 11 Tf " + std::to_string(mode) + " Tr 72 " + std::to_string(y) + " Td (" + line + ") Tj ET\n";
        y -= 16;
    }
    return content;
}

// Extra objects are added after the pages and the page tree. The one-page tests rely on this
// order: they name the first extra object as 5 0 R and the second as 6 0 R, so adding any object
// earlier would break those references.
std::string document(const std::vector<std::string>& page_contents, std::string_view trailer_extra = "",
                     const std::vector<std::string>& extra_objects = {}) {
    PdfBuilder pdf;
    std::vector<std::string> pages;
    for (const auto& content : page_contents) pages.push_back(PdfBuilder::page(pdf.add_stream("", content), kFont));
    pdf.add_page_tree(pages);
    for (const auto& body : extra_objects) pdf.add(body);
    return pdf.build(trailer_extra);
}

// Several tests search for phrases from these lines, such as "annual budget" and "road repairs". A
// page of them also has to stay long enough not to count as short output.
const std::vector<std::string> kProse = {
    "The committee met on Tuesday to review the annual budget.",
    "Members discussed the allocation of funds for road repairs.",
    "A vote on the final proposal is planned for next month.",
    "Residents may send written comments to the town clerk.",
};

// A fatal assertion cannot be used in a function that returns a value, so a failure is recorded
// with its message and the caller goes on with a default analysis.
PdfAnalysis analyse(const std::string& bytes, PdfOptions options = {}) {
    auto analysis = process_pdf(bytes, std::move(options), std::nullopt);
    EXPECT_TRUE(analysis.has_value()) << (analysis ? "" : analysis.error().message);
    return analysis ? std::move(*analysis) : PdfAnalysis{};
}

// The document's Markdown of an analysis that kept it.
std::string joined(const PdfAnalysis& analysis) { return joined_markdown(*analysis.markdown, PdfOptions{}.markdown); }

TEST(ProcessPdf, ATextPageGivesItsMarkdown) {
    const auto analysis = analyse(document({content_of(kProse)}));
    EXPECT_EQ(analysis.classification, quorvane::PdfClassification::TextBased);
    ASSERT_TRUE(analysis.markdown.has_value());
    EXPECT_NE(joined(analysis).find("annual budget"), std::string::npos);
    EXPECT_NE(joined(analysis).find("<!-- Page 1 -->"), std::string::npos);
    EXPECT_TRUE(analysis.pages_needing_ocr.empty());
    EXPECT_FALSE(analysis.has_encoding_issues);
}

// Rendering mode 3 paints nothing, as in the hidden text layer of a scanned page; with no visible
// text to prefer, that layer is what gets read.
TEST(ProcessPdf, InvisibleTextIsReadWhenNothingElseIs) {
    const auto analysis = analyse(document({content_of(kProse, 3)}));
    ASSERT_TRUE(analysis.markdown.has_value());
    EXPECT_NE(joined(analysis).find("road repairs"), std::string::npos);
}

TEST(ProcessPdf, DetectOnlyKeepsTheTitleAndWritesNoMarkdown) {
    PdfOptions options;
    options.output_level = OutputLevel::DetectOnly;
    const auto analysis = analyse(document({content_of(kProse)}, "/Info 5 0 R", {"<< /Title (Minutes) >>"}), options);
    EXPECT_EQ(analysis.title, "Minutes");
    EXPECT_FALSE(analysis.markdown.has_value());
    EXPECT_EQ(analysis.page_count, 1u);
}

// FEFF marks UTF-16 big-endian, so 0041 0042 reads as "AB", and EFBBBF marks UTF-8. A title given
// as a reference or a name, or an Info dictionary written straight into the trailer, yields no
// title at all.
TEST(ProcessPdf, TitlesAreTextStringsHeldDirectlyInAnIndirectInfo) {
    const struct {
        std::string trailer;
        std::vector<std::string> objects;
        std::optional<std::string> title;
    } cases[] = {
        {"/Info 5 0 R", {"<< /Title <FEFF00410042> >>"}, "AB"},
        // PDFDocEncoding: E9 is e with acute, 90 a right single quotation mark.
        {"/Info 5 0 R", {"<< /Title <436166E990> >>"}, "Caf\xC3\xA9\xE2\x80\x99"},
        {"/Info 5 0 R", {"<< /Title <EFBBBF436166C3A9> >>"}, "Caf\xC3\xA9"},
        {"/Info 5 0 R", {"<< /Title () >>"}, ""},
        {"/Info 5 0 R", {"<< /Title 6 0 R >>", "(Indirect)"}, std::nullopt},
        {"/Info 5 0 R", {"<< /Title /Name >>"}, std::nullopt},
        {"/Info << /Title (Direct) >>", {}, std::nullopt},
        {"", {}, std::nullopt},
    };
    for (const auto& c : cases) {
        // The title is read from the loaded document alone, without an analysis, so one page with
        // no content is enough.
        auto loaded = Document::load(document({""}, c.trailer, c.objects));
        ASSERT_TRUE(loaded.has_value());
        EXPECT_EQ(read_document_title(*loaded), c.title) << c.trailer;
    }
}

TEST(ProcessPdf, ADocumentWithoutPagesIsAScanUnlessForced) {
    PdfBuilder pdf;
    pdf.add_page_tree({});
    const std::string bytes = pdf.build();
    const auto plain = analyse(bytes);
    EXPECT_EQ(plain.classification, quorvane::PdfClassification::Scanned);
    EXPECT_FLOAT_EQ(plain.confidence, 0.9f);
    EXPECT_TRUE(plain.pages_needing_ocr.empty());
    EXPECT_FALSE(plain.markdown.has_value());
    PdfOptions forced;
    forced.force_extract = true;
    // Forced extraction gives a Markdown value that is present but lists no pages, which differs
    // from the absent value of the plain run above.
    EXPECT_EQ(analyse(bytes, forced).markdown, std::vector<PageMarkdown>{});
}

TEST(ProcessPdf, PageFilterExtractsTheListedPagesOnly) {
    PdfOptions options;
    // Page 99 lies beyond the three pages and is ignored without an error.
    options.page_filter = std::set<std::uint32_t>{2, 99};
    const auto analysis = analyse(document({content_of(kProse), content_of({"Second page words"}), content_of(kProse)}),
                                  options);
    ASSERT_TRUE(analysis.markdown.has_value());
    EXPECT_NE(joined(analysis).find("Second page words"), std::string::npos);
    EXPECT_EQ(joined(analysis).find("budget"), std::string::npos);
    // Short output is judged per processed page: one page here.
    EXPECT_EQ(analysis.pages_needing_ocr, (std::vector<std::uint32_t>{2}));
}

TEST(ProcessPdf, ShortMarkdownMarksEveryProcessedPageForOcr) {
    // Three tiny words a page leave too little text even over two pages, so both are listed; the
    // same layout filled with prose lists none.
    const std::vector<std::string> short_page = {"Tiny", "note", "here"};
    const auto short_doc = analyse(document({content_of(short_page), content_of(short_page)}));
    EXPECT_EQ(short_doc.pages_needing_ocr, (std::vector<std::uint32_t>{1, 2}));
    const auto long_doc = analyse(document({content_of(kProse), content_of(kProse)}));
    EXPECT_TRUE(long_doc.pages_needing_ocr.empty());
}

TEST(ProcessPdf, MarkdownOfSymbolsIsDiscardedAsGarbage) {
    const std::vector<std::string> symbols(6, "@@ %% && ++ == ~~ << >> ^^ @@ %% && ++ == ~~");
    const auto analysis = analyse(document({content_of(symbols), content_of(symbols)}));
    // The page still classifies as text, since it does show text; only the check on the finished
    // Markdown throws the result away and reports the encoding issue.
    EXPECT_EQ(analysis.classification, quorvane::PdfClassification::TextBased);
    EXPECT_FALSE(analysis.markdown.has_value());
    EXPECT_TRUE(analysis.has_encoding_issues);
    EXPECT_EQ(analysis.pages_needing_ocr, (std::vector<std::uint32_t>{1, 2}));
}

TEST(ProcessPdf, FontsNamingGlyphsByNumberOnEveryPageLeaveNoMarkdown) {
    PdfBuilder pdf;
    // The differences map code 32 to gid03 and codes 65 to 90 to gid36 through gid61. The lines
    // below use only capitals and spaces, so every character shown has a numbered glyph name.
    const std::string gid_font =
        "/Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Custom /Encoding << /Differences [32 /gid03"
        " 65 /gid36 /gid37 /gid38 /gid39 /gid40 /gid41 /gid42 /gid43 /gid44 /gid45 /gid46 /gid47 /gid48 /gid49"
        " /gid50 /gid51 /gid52 /gid53 /gid54 /gid55 /gid56 /gid57 /gid58 /gid59 /gid60 /gid61] >> >> >>";
    const std::vector<std::string> lines = {"ABCDE FGHIJ KLMNO PQRST", "UVWXY ZABCD EFGHI JKLMN", "OPQRS TUVWX"};
    pdf.add_page_tree({PdfBuilder::page(pdf.add_stream("", content_of(lines)), gid_font),
                       PdfBuilder::page(pdf.add_stream("", content_of(lines)), gid_font)});
    const auto analysis = analyse(pdf.build());
    EXPECT_FALSE(analysis.markdown.has_value());
    EXPECT_FALSE(analysis.has_encoding_issues);  // not discarded as garbage
    EXPECT_EQ(analysis.pages_needing_ocr, (std::vector<std::uint32_t>{1, 2}));
}

TEST(ProcessPdf, ListedPagesWhoseTextReadsAsGarbageLoseOnlyTheirOwnText) {
    // Pages 2 and 4 show text in a Type3 font only, so they are listed for
    // OCR; page 2's text reads as garbage and goes, page 4's reads as words
    // and stays, and so do the pages around them.
    const std::vector<std::string> symbols(6, "@@ %% && ++ == ~~ << >> ^^ @@ %% && ++ == ~~");
    PdfBuilder pdf;
    // The font is added first because the pages refer to it by the object number that add returns;
    // both Type3 pages share it.
    const int font = pdf.add("<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1 1] /FontMatrix [0.001 0 0 0.001 0 0] "
                             "/CharProcs << >> /Encoding /WinAnsiEncoding >>");
    const std::string type3 = "/Font << /F1 " + ref(font) + " >>";
    pdf.add_page_tree({PdfBuilder::page(pdf.add_stream("", content_of(kProse)), kFont),
                       PdfBuilder::page(pdf.add_stream("", content_of(symbols)), type3),
                       PdfBuilder::page(pdf.add_stream("", content_of(kProse)), kFont),
                       PdfBuilder::page(pdf.add_stream("", content_of({"Closing remarks of the clerk"})), type3)});
    const auto analysis = analyse(pdf.build());
    EXPECT_EQ(analysis.classification, quorvane::PdfClassification::TextBased);
    EXPECT_EQ(analysis.pages_needing_ocr, (std::vector<std::uint32_t>{2, 4}));
    ASSERT_TRUE(analysis.markdown.has_value());
    EXPECT_EQ(joined(analysis).find("@@"), std::string::npos);
    EXPECT_NE(joined(analysis).find("Closing remarks"), std::string::npos);
    EXPECT_NE(joined(analysis).find("annual budget"), std::string::npos);
}

// Calls process_pdf directly, because analyse would record the expected failure as a test failure.
TEST(ProcessPdf, NotAPdfFailsBeforeAnyAnalysis) {
    auto analysis = process_pdf("hello there, plain words", PdfOptions{}, std::nullopt);
    ASSERT_FALSE(analysis.has_value());
    EXPECT_EQ(quorvane::inspect_error_text(analysis.error()), "Not a PDF: file appears to be plain text");
}

}  // namespace
}  // namespace folioscope
