/*
 * Builds small PDFs in memory, loads them and checks which text items come out when pages are read
 * together, alone, on several threads, with damaged content or with a shared form. Most tests
 * start from the bytes of three_pages, while the last one assembles its own document around a form
 * whose font has a character map. After Document::load, a test either calls extract or runs the
 * two steps itself, build_document_font_decoders and then extract_text_items, when it needs the
 * font table or the set of damaged pages. Item lists are compared as the strings describe makes of
 * them.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "pdf_support/extracted_items.hpp"
#include "pdf_support/pdf_builder.hpp"
#include "content/text_extraction.hpp"

namespace folioscope {
namespace {

using testing::PdfBuilder;
using testing::describe;
using testing::extract;
using testing::ref;

// Three pages sharing a font and a form, each with its own text and a link
// on the second page.
std::string three_pages(const std::string& third_content = "BT /F1 10 Tf 72 600 Td (third page) Tj ET /X0 Do") {
    // Objects go in before whatever refers to them, because ref needs the number that add
    // returned: the font before the form, and font, form and link before the pages.
    PdfBuilder pdf;
    std::string widths;
    // Codes 32 to 126 need 95 widths, one for each code from /FirstChar to /LastChar, so a change
    // to either end must change this loop too.
    for (int code = 32; code <= 126; ++code) widths += "500 ";
    const int font = pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FirstChar 32 /LastChar 126 "
                             "/Widths [" + widths + "] >>");
    const int form = pdf.add_stream("/Subtype /Form /Resources << /Font << /F1 " + ref(font) + " >> >>",
                                    "BT /F1 8 Tf 10 10 Td (shared form) Tj ET");
    const int link = pdf.add("<< /Subtype /Link /Rect [1 2 3 4] /A << /URI (http://x.example/) >> >>");
    const std::string resources = "/Font << /F1 " + ref(font) + " >> /XObject << /X0 " + ref(form) + " >>";
    std::vector<std::string> pages;
    // On the second page -3000 moves the pen on by 3000 / 1000 × 12 = 36 units. That is more than
    // four of this font's spaces (4 × 500 = 2000 thousandths), so the one array gives two items,
    // not one text with a space in it.
    const std::string contents[] = {"BT /F1 10 Tf 72 700 Td (first page) Tj ET /X0 Do",
                                    "BT /F1 12 Tf 72 650 Td [(second) -3000 (page)] TJ ET", third_content};
    for (int i = 0; i < 3; ++i) {
        pages.push_back(PdfBuilder::page(pdf.add_stream("", contents[i]), resources,
                                         i == 1 ? "/MediaBox [0 0 612 792] /Annots [" + ref(link) + "]"
                                                : "/MediaBox [0 0 612 792]"));
    }
    pdf.add_page_tree(pages);
    return pdf.build();
}

TEST(TextExtraction, PagesComeOutAloneAsTheyDoTogether) {
    auto document = Document::load(three_pages());
    ASSERT_TRUE(document);
    const std::vector<TextItem> all = extract(*document, std::nullopt);
    EXPECT_EQ(describe(all).size(), 7U);  // 2 + 2 + link + 2
    std::vector<TextItem> one_by_one;
    for (std::uint32_t page = 1; page <= 3; ++page) {
        const std::vector<TextItem> alone = extract(*document, std::unordered_set<std::uint32_t>{page});
        one_by_one.insert(one_by_one.end(), alone.begin(), alone.end());
    }
    EXPECT_EQ(describe(one_by_one), describe(all));
    // An empty set selects no page at all, whereas nullopt selects every page; the two must not be
    // exchanged.
    EXPECT_TRUE(extract(*document, std::unordered_set<std::uint32_t>{}).empty());
}

TEST(TextExtraction, ReopenedDocumentsExtractOnSeparateThreads) {
    auto document = Document::load(three_pages());
    ASSERT_TRUE(document);
    const std::vector<std::string> expected = describe(extract(*document, std::nullopt));
    // Sized before any thread starts: each thread holds a reference to its own element, which
    // would dangle if the vector grew later.
    std::vector<std::vector<std::string>> results(4);
    std::vector<std::thread> threads;
    for (auto& result : results) {
        auto copy = document->reopen();
        ASSERT_TRUE(copy);
        // The reopened document moves into the lambda, so each thread owns the one it reads and it
        // outlives this loop pass; mutable keeps it non-const there.
        threads.emplace_back([&result, own = std::move(*copy)]() mutable { result = describe(extract(own, std::nullopt)); });
    }
    for (std::thread& thread : threads) thread.join();
    for (const auto& result : results) EXPECT_EQ(result, expected);
}

TEST(TextExtraction, DamagedPageCostsOnlyWhatCannotBeRead) {
    // The second string never closes, so the Tj and ET after it are swallowed as its characters.
    // This content also replaces the default one with its /X0 Do, so page three has no form text
    // to count.
    auto document = Document::load(three_pages("BT /F1 10 Tf 72 600 Td (kept) Tj (unterminated Tj ET"));
    ASSERT_TRUE(document);
    const FontDecoderTable table = build_document_font_decoders(*document, std::nullopt);
    auto extraction = extract_text_items(*document, table, std::nullopt, false, std::nullopt);
    // Damage in a page's content does not fail the call: the result still holds a value, and the
    // page number is reported in damaged_pages.
    ASSERT_TRUE(extraction);
    EXPECT_EQ(extraction->damaged_pages, (std::unordered_set<std::uint32_t>{3}));
    std::string page_three;
    for (const TextItem& item : extraction->items)
        if (item.page == 3) page_three += item.text;
    EXPECT_EQ(page_three, "kept");
    EXPECT_EQ(describe(extraction->items).size(), 6U);  // 2 + 2 + link + "kept"
}

// Building the decoders keeps each page's font list for reading its content;
// pages read with the kept lists give what lists gathered afresh give.
TEST(TextExtraction, PageFontsKeptWithTheDecodersServeThePages) {
    auto document = Document::load(three_pages());
    ASSERT_TRUE(document);
    const FontDecoderTable built = build_document_font_decoders(*document, std::nullopt);
    for (const Object& page : document->pages()) {
        // The kept lists are looked up by the page object's reference, not by its page number.
        const FontResources* kept = built.page_fonts(*page.reference_id());
        ASSERT_NE(kept, nullptr);
        ASSERT_EQ(kept->size(), 1U);
        EXPECT_EQ(kept->front().first, "F1");
    }
    const FontDecoderTable fresh;  // keeps no page's fonts: each page gathers its own
    auto with_kept = extract_text_items(*document, built, std::nullopt, false, std::nullopt);
    auto afresh = extract_text_items(*document, fresh, std::nullopt, false, std::nullopt);
    ASSERT_TRUE(with_kept && afresh);
    EXPECT_EQ(describe(with_kept->items), describe(afresh->items));
    // Equality alone would also hold for two lists that had both lost items, so the full count is
    // checked as well.
    EXPECT_EQ(describe(with_kept->items).size(), 7U);
}

// A form painted by several pages reads its fonts' maps on every page,
// however many pages reach it (through their own or through shared resources).
TEST(TextExtraction, FormSharedByPagesDecodesItsTextOnEachPage) {
    PdfBuilder pdf;
    // The map turns code 41 into U+0058 and 42 into U+0059, so the form's (AB) must read "XY"; the
    // bytes taken as plain letters would give "AB" and show that the map was not used.
    const int map = pdf.add_stream("", "/CIDInit /ProcSet findresource begin 12 dict begin begincmap "
                                       "1 begincodespacerange <00> <FF> endcodespacerange "
                                       "2 beginbfchar <41> <0058> <42> <0059> endbfchar "
                                       "endcmap CMapName currentdict /CMap defineresource pop end end");
    const int font = pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /ToUnicode " + ref(map) + " >>");
    const int form = pdf.add_stream("/Subtype /Form /Resources << /Font << /G1 " + ref(font) + " >> >>",
                                    "BT /G1 8 Tf 10 10 Td (AB) Tj ET");
    const int shared = pdf.add("<< /XObject << /X0 " + ref(form) + " >> >>");
    std::vector<std::string> pages;
    for (int i = 0; i < 3; ++i) {
        const int content = pdf.add_stream("", "/X0 Do");
        // The first two pages point to one shared resources object, while the third lists the form
        // in a dictionary of its own. None of them names G1, which is found only in the form's
        // resources.
        pages.push_back(i < 2 ? PdfBuilder::page(content, "", "/MediaBox [0 0 612 792] /Resources " + ref(shared))
                              : PdfBuilder::page(content, "/XObject << /X0 " + ref(form) + " >>"));
    }
    pdf.add_page_tree(pages);
    auto document = Document::load(pdf.build());
    ASSERT_TRUE(document);
    std::vector<std::string> texts;
    for (const TextItem& item : extract(*document, std::nullopt)) texts.push_back(item.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"XY", "XY", "XY"}));
}

}  // namespace
}  // namespace folioscope
