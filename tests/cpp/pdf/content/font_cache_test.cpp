#include <gtest/gtest.h>

#include <string>
#include <unordered_set>
#include <vector>

#include "pdf_support/extracted_items.hpp"
#include "pdf_support/pdf_builder.hpp"
#include "pdf/content/font_cache.hpp"
#include "pdf/content/text_extraction.hpp"

namespace folioscope {
namespace {

using testing::PdfBuilder;
using testing::describe;
using testing::extract;
using testing::ref;

// A simple font whose codes 1 and 2 show `first` and `second` with the given
// widths, so that both decoding and measuring depend on the font object.
std::string font_body(const std::string& first, const std::string& second, int first_width, int second_width) {
    return "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FirstChar 1 /LastChar 2 /Widths [" +
           std::to_string(first_width) + " " + std::to_string(second_width) +
           "] /Encoding << /Type /Encoding /Differences [1 /" + first + " /" + second + "] >> >>";
}

// Page 1 names the shared font /F1; page 2 names it /Xa and gives /F1 to
// another font; page 3 writes the same font directly in its resources.
std::string pages_sharing_a_font() {
    PdfBuilder pdf;
    const std::string shared_body = font_body("A", "B", 600, 400);
    const int shared = pdf.add(shared_body);
    const int other = pdf.add(font_body("C", "D", 300, 300));
    const std::string show = " 10 Tf 72 700 Td (\\001\\002) Tj ET";
    pdf.add_page_tree({
        PdfBuilder::page(pdf.add_stream("", "BT /F1" + show), "/Font << /F1 " + ref(shared) + " >>"),
        PdfBuilder::page(pdf.add_stream("", "BT /Xa" + show + " BT /F1 10 Tf 72 600 Td (\\001\\002) Tj ET"),
                         "/Font << /F1 " + ref(other) + " /Xa " + ref(shared) + " >>"),
        PdfBuilder::page(pdf.add_stream("", "BT /F1" + show), "/Font << /F1 " + shared_body + " >>"),
    });
    return pdf.build();
}

// Each page decodes and measures its text as when it is read on its own,
// whatever name it gives the shared font and whichever page read it first.
TEST(FontCache, PagesSharingAFontUnderOtherNamesReadAsAlone) {
    auto document = Document::load(pages_sharing_a_font());
    ASSERT_TRUE(document);
    const std::vector<TextItem> together = extract(*document, std::nullopt);
    std::vector<TextItem> alone;
    for (std::uint32_t page = 1; page <= 3; ++page) {
        std::vector<TextItem> items = extract(*document, std::unordered_set<std::uint32_t>{page});
        std::move(items.begin(), items.end(), std::back_inserter(alone));
    }
    EXPECT_EQ(describe(together), describe(alone));

    std::vector<std::string> words;
    for (const TextItem& item : together) words.push_back(std::to_string(item.page) + ":" + item.text);
    EXPECT_EQ(words, (std::vector<std::string>{"1:AB", "2:AB", "2:CD", "3:AB"}));
    for (const TextItem& item : together) EXPECT_FLOAT_EQ(item.width, item.text == "AB" ? 10.0F : 6.0F) << item.text;
}

// Fonts held by reference are read once; a font written directly, and any
// font once the cap is reached, is read afresh each time.
TEST(FontCache, KeepsReferencedFontsWithinItsCap) {
    auto document = Document::load(pages_sharing_a_font());
    ASSERT_TRUE(document);
    const auto page_fonts = [&](std::size_t page) { return document->page_fonts(document->pages().at(page)); };
    const auto referenced = page_fonts(0).at(0);
    const auto direct = page_fonts(2).at(0);
    ASSERT_TRUE(referenced.second.reference_id());
    ASSERT_FALSE(direct.second.reference_id());

    FontCache cache;
    const auto first = cache.facts(*document, referenced.first, referenced.second);
    EXPECT_EQ(cache.facts(*document, "Xa", referenced.second), first);
    EXPECT_NE(cache.facts(*document, direct.first, direct.second), cache.facts(*document, direct.first, direct.second));
    ASSERT_TRUE(first->widths && first->differences);
    EXPECT_EQ(first->differences->find(1), U'A');

    FontCache full(0);
    EXPECT_NE(full.facts(*document, referenced.first, referenced.second),
              full.facts(*document, referenced.first, referenced.second));
}

}  // namespace
}  // namespace folioscope
