#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pdf_content_harness.hpp"
#include "pdf_support/pdf_builder.hpp"
#include "corpus_files.hpp"
#include "content/page_content.hpp"

namespace folioscope {
namespace {

using testing::PdfBuilder;
using testing::ref;

// The operators of the first page, space-separated, then "!" and the fault
// of damaged content.
std::string page_operators(const std::string& pdf_bytes) {
    auto document = Document::load(pdf_bytes);
    EXPECT_TRUE(document) << (document ? "" : document.error().message);
    if (!document) return "?";
    auto setup = prepare_page_content(*document, *document->pages().at(0).reference_id(), std::nullopt);
    if (!setup) return "!" + setup.error().message;
    std::string out;
    for (const Operation& operation : setup->operations.operations()) {
        if (!out.empty()) out += ' ';
        out += operation.op;
        for (const Operand& operand : operation.operands)
            if (operand.kind == OperandKind::String) out += "(" + std::string(operand.text()) + ")";
    }
    if (const auto& fault = setup->operations.fault()) out += "!" + fault->message;
    return out;
}

// A one-page document whose Contents is an array of the given stream bodies
// (or other object bodies) and references.
std::string pdf_with_contents(const std::vector<std::string>& bodies, const std::string& extra_references = "") {
    PdfBuilder pdf;
    std::string contents = "[";
    for (const std::string& body : bodies) contents += ref(pdf.add(body)) + " ";
    contents += extra_references + "]";
    pdf.add_page_tree({"<< /Type /Page /Contents " + contents + " /MediaBox [0 0 612 792] >>"});
    return pdf.build();
}

TEST(PageSetup, ContentStreamsJoinAsSeparateTokens) {
    struct Case {
        const char* name;
        std::vector<std::string> bodies;
        std::string extra_references;
        std::string expected;
    } cases[] = {
        {"ET then BT", {PdfBuilder::stream_body("", "BT (a) Tj ET"), PdfBuilder::stream_body("", "BT (b) Tj ET")}, "",
         "BT Tj(a) ET BT Tj(b) ET"},
        {"compressed", {PdfBuilder::stream_body("", "BT (a) Tj ET", true), PdfBuilder::stream_body("", "BT (b) Tj ET", true)},
         "", "BT Tj(a) ET BT Tj(b) ET"},
        // A page may split anywhere between tokens.
        {"split text object", {PdfBuilder::stream_body("", "BT (a)"), PdfBuilder::stream_body("", "Tj ET")}, "",
         "BT Tj(a) ET"},
        // Missing objects and objects that are not streams are passed over.
        {"not streams", {"<< /A 1 >>", PdfBuilder::stream_body("", "(x) Tj")}, "99 0 R", "Tj(x)"},
        // A filter the reader cannot apply: the stored bytes are used.
        {"undecodable", {PdfBuilder::stream_body("/Filter /NoSuchDecode", "(raw) Tj")}, "", "Tj(raw)"},
        {"comments", {PdfBuilder::stream_body("", "% first\n(50%) Tj % second")}, "", "Tj(50%)"},
        {"empty", {}, "", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(page_operators(pdf_with_contents(c.bodies, c.extra_references)), c.expected) << c.name;
}

TEST(PageSetup, DamagedContentKeepsWhatCanBeRead) {
    EXPECT_EQ(page_operators(pdf_with_contents({PdfBuilder::stream_body("", "BT (a Tj ET")})),
              "BT!unterminated string at content byte 3");
    // The fault counts bytes of the joined content, newline included.
    EXPECT_EQ(page_operators(pdf_with_contents({PdfBuilder::stream_body("", "q"), PdfBuilder::stream_body("", "] Q")})),
              "q Q!unexpected ']' at content byte 2");
}

TEST(PageSetup, FontTablesInNameOrder) {
    PdfBuilder pdf;
    int content = pdf.add_stream("", "BT /F2 10 Tf (a) Tj ET");
    int bold = pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /FirstChar 97 /LastChar 97 /Widths [556] >>");
    int plain = pdf.add("<< /Type /Font /Subtype /TrueType /BaseFont (NotAName) >>");
    pdf.add_page_tree({PdfBuilder::page(content, "/Font << /F2 " + ref(bold) + " /F1 " + ref(plain) + " >>")});
    auto document = Document::load(pdf.build());
    ASSERT_TRUE(document);
    auto setup = prepare_page_content(*document, *document->pages().at(0).reference_id(), std::nullopt);
    ASSERT_TRUE(setup);
    ASSERT_EQ(setup->fonts.size(), 2u);
    EXPECT_EQ(setup->fonts[0].first, "F1");
    EXPECT_EQ(setup->fonts[1].first, "F2");
    EXPECT_EQ(setup->base_fonts.size(), 1u);  // a BaseFont that is not a name is left out
    EXPECT_EQ(setup->base_fonts.at("F2"), "Helvetica-Bold");
    ASSERT_TRUE(setup->widths.contains("F2"));
    EXPECT_EQ(setup->widths.at("F2").widths.find(97), 556);
    EXPECT_EQ(setup->operations.operations().size(), 4u);
}

TEST(PageSetup, DecoderSourcesOfFonts) {
    const std::string cmap =
        "/CIDInit /ProcSet findresource begin 12 dict begin begincmap 1 begincodespacerange <00> <FF> endcodespacerange "
        "1 beginbfchar <41> <0062> endbfchar endcmap CMapName currentdict /CMap defineresource pop end end";
    PdfBuilder pdf;
    int content = pdf.add_stream("", "BT /R 10 Tf (A) Tj ET");
    int tounicode = pdf.add_stream("", cmap);
    int by_reference = pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /A /ToUnicode " + ref(tounicode) + " >>");
    int by_name = pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /C /ToUnicode /Identity-H >>");
    int none = pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /D >>");
    pdf.add_page_tree({PdfBuilder::page(content, "/Font << /R " + ref(by_reference) + " /N " +
                                                     ref(by_name) + " /X " + ref(none) + " >>")});
    auto document = Document::load(pdf.build());
    ASSERT_TRUE(document);
    auto setup = prepare_page_content(*document, *document->pages().at(0).reference_id(), std::nullopt);
    ASSERT_TRUE(setup);
    ASSERT_EQ(setup->decoder_keys.size(), 1u);  // a font without ToUnicode or program has no key
    EXPECT_EQ(setup->decoder_keys.at("R"), static_cast<std::uint32_t>(tounicode));
    // Streams are always indirect objects in a well-formed file, so a
    // ToUnicode stream held in the font itself does not occur here.
    EXPECT_TRUE(setup->inline_decoders.empty());
    EXPECT_EQ(setup->base_fonts.size(), 3u);
}

TEST(PageSetup, MissingPageGivesEmptySetup) {
    auto document = Document::load(testing::pdf_with_pages({"(a) Tj"}));
    ASSERT_TRUE(document);
    auto setup = prepare_page_content(*document, ObjectId{999, 0}, std::nullopt);
    ASSERT_TRUE(setup);
    EXPECT_TRUE(setup->fonts.empty());
    EXPECT_TRUE(setup->operations.operations().empty());
}

}  // namespace
}  // namespace folioscope

namespace folioscope {
namespace {

TEST(PageSetupCorpus, EveryPageOfTheRealPdfsDecodesIntoOperations) {
    const std::filesystem::path folder = quorvane::testing::corpus_dir() / "pdf";
    if (!std::filesystem::is_directory(folder)) GTEST_SKIP() << "no corpus at " << folder;
    std::size_t pages = 0;
    for (const std::filesystem::path& path : quorvane::testing::corpus_files("pdf", ".pdf")) {
        auto document = Document::load(quorvane::testing::read_corpus_file(path), std::string());
        if (!document) continue;  // encrypted with a real password, or beyond repair
        for (const Object& page : document->pages()) {
            auto setup = prepare_page_content(*document, *page.reference_id(), bcmaps_dir());
            EXPECT_TRUE(setup) << path.filename() << ": " << (setup ? "" : setup.error().message);
            // Paths and words of every page, as the fuzz target drives them.
            if (setup) fuzz::drive_paths_and_words(setup->operations);
            ++pages;
        }
    }
    EXPECT_GT(pages, 500u);
}

}  // namespace
}  // namespace folioscope
