#include <gtest/gtest.h>

#include <string>
#include <unordered_set>
#include <vector>

#include "pdf_support/font_fixtures.hpp"
#include "pdf_support/extracted_items.hpp"
#include "pdf_support/pdf_builder.hpp"
#include "fonts/font_cache.hpp"
#include "fonts/font_decoders.hpp"
#include "content/text_extraction.hpp"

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
    const auto first = cache.facts(*document, referenced.first, referenced.second, std::nullopt);
    EXPECT_EQ(cache.facts(*document, "Xa", referenced.second, std::nullopt), first);
    EXPECT_NE(cache.facts(*document, direct.first, direct.second, std::nullopt),
              cache.facts(*document, direct.first, direct.second, std::nullopt));
    ASSERT_TRUE(first->widths && first->differences);
    EXPECT_EQ(first->differences->find(1), U'A');

    FontCache full(0);
    EXPECT_NE(full.facts(*document, referenced.first, referenced.second, std::nullopt),
              full.facts(*document, referenced.first, referenced.second, std::nullopt));
}

// Type0 fonts without ToUnicode, read through their character collection.
// Pages 1 and 2 hold fonts of their own that name the same predefined CMap
// and collection; page 3 paints a form that gives page 1's font another
// name; page 4's font names the same CMap with another collection, and page
// 5's reads its codes through an embedded CMap.
std::string type0_font(PdfBuilder& pdf, const std::string& encoding, const std::string& ordering) {
    const int descendant = pdf.add("<< /Type /Font /Subtype /CIDFontType0 /BaseFont /Mincho /CIDSystemInfo << "
                                   "/Registry (Adobe) /Ordering (" + ordering + ") /Supplement 2 >> >>");
    return ref(pdf.add("<< /Type /Font /Subtype /Type0 /BaseFont /Mincho /Encoding " + encoding +
                       " /DescendantFonts [" + ref(descendant) + "] >>"));
}

std::string pages_sharing_a_collection() {
    PdfBuilder pdf;
    const std::string first = type0_font(pdf, "/90ms-RKSJ-H", "Japan1");
    const std::string second = type0_font(pdf, "/90ms-RKSJ-H", "Japan1");
    const std::string other_collection = type0_font(pdf, "/90ms-RKSJ-H", "GB1");
    const int cmap = pdf.add_stream(
        "/Type /CMap", "begincmap 1 begincodespacerange <00> <FF> endcodespacerange 1 begincidchar <41> 526 endcidchar endcmap");
    const std::string embedded = type0_font(pdf, ref(cmap), "Japan1");
    const std::string show = " 10 Tf 72 700 Td <82A0> Tj ET";
    const int form = pdf.add_stream("/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources << /Font << /G " +
                                        first + " >> >>",
                                    "BT /G" + show);
    pdf.add_page_tree({
        PdfBuilder::page(pdf.add_stream("", "BT /F1" + show), "/Font << /F1 " + first + " >>"),
        PdfBuilder::page(pdf.add_stream("", "BT /F1" + show), "/Font << /F1 " + second + " >>"),
        PdfBuilder::page(pdf.add_stream("", "/X0 Do"), "/XObject << /X0 " + ref(form) + " >>"),
        PdfBuilder::page(pdf.add_stream("", "BT /F1" + show), "/Font << /F1 " + other_collection + " >>"),
        PdfBuilder::page(pdf.add_stream("", "BT /F1 10 Tf 72 700 Td (A) Tj ET"), "/Font << /F1 " + embedded + " >>"),
    });
    return pdf.build();
}

std::vector<TextItem> extract_with_collections(const Document& document,
                                               std::optional<std::unordered_set<std::uint32_t>> pages) {
    const BcmapsDir bcmaps = testing::source_bcmaps();
    const FontDecoderTable table = build_document_font_decoders(document, bcmaps);
    auto extraction = extract_text_items(document, table, pages, false, bcmaps);
    EXPECT_TRUE(extraction);
    return extraction ? std::move(extraction->items) : std::vector<TextItem>{};
}

// Every page reads as when it is read on its own, whichever page (or form)
// built the collection map first.
TEST(FontCache, PagesSharingACollectionMapReadAsAlone) {
    auto document = Document::load(pages_sharing_a_collection());
    ASSERT_TRUE(document);
    const std::vector<TextItem> together = extract_with_collections(*document, std::nullopt);
    std::vector<TextItem> alone;
    for (std::uint32_t page = 1; page <= 5; ++page) {
        std::vector<TextItem> items = extract_with_collections(*document, std::unordered_set<std::uint32_t>{page});
        std::move(items.begin(), items.end(), std::back_inserter(alone));
    }
    EXPECT_EQ(describe(together), describe(alone));
    ASSERT_EQ(together.size(), 5U);
    for (std::size_t page = 0; page < 3; ++page) EXPECT_EQ(together[page].text, "\xE3\x81\x82") << page + 1;
    EXPECT_NE(together[3].text, "\xE3\x81\x82");
    EXPECT_EQ(together[4].text, "\xE3\x81\x82");
}

// One map per CMap name and collection, built once within the cap; fonts
// with an embedded CMap, and any font once the cap is reached, build theirs
// afresh.
TEST(FontCache, KeepsCollectionMapsByCMapAndCollection) {
    auto document = Document::load(pages_sharing_a_collection());
    ASSERT_TRUE(document);
    const BcmapsDir bcmaps = testing::source_bcmaps();
    const auto font_of_page = [&](std::size_t page) { return document->page_fonts(document->pages().at(page)).at(0).second; };

    FontCache cache;
    const auto first = cache.cid_unicode_map(*document, font_of_page(0), bcmaps);
    ASSERT_TRUE(first);
    EXPECT_EQ(cache.cid_unicode_map(*document, font_of_page(1), bcmaps), first);
    const auto other_collection = cache.cid_unicode_map(*document, font_of_page(3), bcmaps);
    EXPECT_NE(other_collection, first);
    EXPECT_EQ(cache.cid_unicode_map(*document, font_of_page(3), bcmaps), other_collection);
    const auto embedded = cache.cid_unicode_map(*document, font_of_page(4), bcmaps);
    ASSERT_TRUE(embedded);
    EXPECT_NE(cache.cid_unicode_map(*document, font_of_page(4), bcmaps), embedded);

    FontCache full(0, 0);
    const auto fresh = full.cid_unicode_map(*document, font_of_page(0), bcmaps);
    ASSERT_TRUE(fresh);
    EXPECT_NE(full.cid_unicode_map(*document, font_of_page(0), bcmaps), fresh);
    EXPECT_EQ(testing::chars_of(*fresh), testing::chars_of(*first));
}

// A collection is loaded once for every font of it, under any CMap; past the
// cap it is loaded afresh, to the same map. One that cannot be loaded is none.
TEST(FontCache, CollectionMapsLoadEachCollectionOnce) {
    const BcmapsDir bcmaps = testing::source_bcmaps();
    CollectionMaps kept(quorvane::limits::pdf_document_collection_map_bytes);
    const auto japan = kept.get("Japan1", bcmaps);
    ASSERT_TRUE(japan);
    EXPECT_EQ(kept.get("Japan1", bcmaps), japan);
    EXPECT_NE(kept.get("GB1", bcmaps), japan);
    EXPECT_FALSE(kept.get("NoSuchOrdering", bcmaps));

    CollectionMaps full(0);
    const auto fresh = full.get("Japan1", bcmaps);
    ASSERT_TRUE(fresh);
    EXPECT_NE(full.get("Japan1", bcmaps), fresh);
    EXPECT_EQ(testing::chars_of(*fresh), testing::chars_of(*japan));
}

// By Ordering, the three file collections are the maps get() keeps, and
// Korea1 is the built-in table, kept apart from a Korea1 file: without a
// folder there is no file map, yet the built-in one is there.
TEST(FontCache, CollectionMapsByOrderingKeepTheBuiltInKorea1Apart) {
    const BcmapsDir bcmaps = testing::source_bcmaps();
    CollectionMaps kept(quorvane::limits::pdf_document_collection_map_bytes);
    EXPECT_EQ(kept.by_ordering("Japan1", bcmaps), kept.get("Japan1", bcmaps));
    EXPECT_FALSE(kept.by_ordering("Japan2", bcmaps));
    EXPECT_FALSE(kept.by_ordering("korea1", bcmaps));

    CollectionMaps without_folder(quorvane::limits::pdf_document_collection_map_bytes);
    const auto korea = without_folder.by_ordering("Korea1", std::nullopt);
    ASSERT_TRUE(korea);
    EXPECT_EQ(without_folder.by_ordering("Korea1", std::nullopt), korea);
    EXPECT_FALSE(without_folder.get("Korea1", std::nullopt));
    EXPECT_EQ(testing::chars_of(*korea), testing::chars_of(korea1_ucs2_map()));
}

// Page 1: two Identity-H fonts of Japan1 without ToUnicode, on descendants
// of their own (two decoders); page 2: a font that names a predefined CMap
// of Japan1, which the pages' reading builds (no decoder of its own).
std::string identity_and_predefined_fonts_of_one_collection() {
    PdfBuilder pdf;
    const auto identity_font = [&] {
        const int descendant = pdf.add("<< /Type /Font /Subtype /CIDFontType0 /BaseFont /Mincho /CIDSystemInfo << "
                                       "/Registry (Adobe) /Ordering (Japan1) /Supplement 2 >> >>");
        return ref(pdf.add("<< /Type /Font /Subtype /Type0 /BaseFont /Mincho /Encoding /Identity-H /DescendantFonts [" +
                           ref(descendant) + "] >>"));
    };
    const std::string first = identity_font();
    const std::string second = identity_font();
    const std::string predefined = type0_font(pdf, "/90ms-RKSJ-H", "Japan1");
    pdf.add_page_tree({
        PdfBuilder::page(pdf.add_stream("", "BT /F1 10 Tf 72 700 Td <034B> Tj /F2 10 Tf <034D> Tj ET"),
                         "/Font << /F1 " + first + " /F2 " + second + " >>"),
        PdfBuilder::page(pdf.add_stream("", "BT /F1 10 Tf 72 700 Td <82A0> Tj ET"), "/Font << /F1 " + predefined + " >>"),
    });
    return pdf.build();
}

// The decoders of a document's Identity fonts, and the maps its pages build
// for predefined CMaps, all read through one load of the collection: no
// font holds a copy, and reading the pages loads nothing again.
TEST(FontCache, DocumentLoadsEachCollectionOnce) {
    auto document = Document::load(identity_and_predefined_fonts_of_one_collection());
    ASSERT_TRUE(document);
    const BcmapsDir bcmaps = testing::source_bcmaps();
    const FontDecoderTable table = build_document_font_decoders(*document, bcmaps);
    const auto japan = table.shared_collections()->get("Japan1", bcmaps);
    ASSERT_TRUE(japan);
    const FontResources first_page = document->page_fonts(document->pages().at(0));
    ASSERT_EQ(first_page.size(), 2U);
    for (const auto& [name, font] : first_page) {
        const std::optional<std::uint32_t> key = cid_font_key(*document, font);
        ASSERT_TRUE(key);
        const FontDecoder* decoder = table.find(*key);
        ASSERT_TRUE(decoder);
        ASSERT_TRUE(decoder->primary.through_cids) << name;
        EXPECT_EQ(decoder->primary.through_cids->collection, japan) << name;
        EXPECT_EQ(decoder->primary.code_width, 2);
    }

    ExtractionCaches caches(table);
    const Object predefined = document->page_fonts(document->pages().at(1)).at(0).second;
    const auto map = caches.fonts.cid_unicode_map(*document, predefined, bcmaps);
    ASSERT_TRUE(map && map->through_cids);
    EXPECT_EQ(map->through_cids->collection, japan);

    auto extraction = extract_text_items(*document, table, std::nullopt, false, bcmaps, caches);
    ASSERT_TRUE(extraction);
    std::vector<std::string> texts;
    for (const TextItem& item : extraction->items) texts.push_back(item.text);
    // CIDs 843 and 845 of Japan1, and the 90ms-RKSJ-H code of the first kana.
    EXPECT_EQ(texts, (std::vector<std::string>{"\xE3\x81\x82\xE3\x81\x84", "\xE3\x81\x82"}));
}

// F1: a font on UniJIS-UCS2-H with a ToUnicode stream (its decoder reads the
// CMap for its collection map); F2: a font on 90ms-RKSJ-H without one (the
// page's reading builds its collection map). Both W arrays give widths by
// Japan1 CID: 231 is the half-width space, 248 the half-width "1", 1 the
// proportional space, 18 the proportional "1".
std::string fonts_on_predefined_cmaps() {
    PdfBuilder pdf;
    const auto font = [&](const std::string& cmap, const std::string& extra) {
        const int descendant = pdf.add("<< /Type /Font /Subtype /CIDFontType0 /BaseFont /Mincho /CIDSystemInfo << "
                                       "/Registry (Adobe) /Ordering (Japan1) /Supplement 2 >> /DW 1000 "
                                       "/W [1 [210] 18 [530] 231 [500] 248 [480]] >>");
        return ref(pdf.add("<< /Type /Font /Subtype /Type0 /BaseFont /Mincho /Encoding /" + cmap + " " + extra +
                           " /DescendantFonts [" + ref(descendant) + "] >>"));
    };
    const int tounicode = pdf.add_stream("", "/CIDInit /ProcSet findresource begin begincmap 1 begincodespacerange "
                                             "<0000> <FFFF> endcodespacerange 1 beginbfchar <0031> <0031> endbfchar "
                                             "endcmap");
    const std::string unicode = font("UniJIS-UCS2-H", "/ToUnicode " + ref(tounicode));
    const std::string shift_jis = font("90ms-RKSJ-H", "");
    pdf.add_page_tree({PdfBuilder::page(pdf.add_stream("", "BT /F1 10 Tf 72 700 Td <0031> Tj /F2 10 Tf 0 -20 Td <3182A0> Tj ET"),
                                        "/Font << /F1 " + unicode + " /F2 " + shift_jis + " >>")});
    return pdf.build();
}

// The decoders, the collection maps and the widths of a document's fonts on
// predefined CMaps all read one load of each CMap; the widths split a string
// by the CMap's codespace and take each code's width from its CID.
TEST(FontCache, FontsOnPredefinedCMapsReadOneLoadOfEach) {
    auto document = Document::load(fonts_on_predefined_cmaps());
    ASSERT_TRUE(document);
    const BcmapsDir bcmaps = testing::source_bcmaps();
    const FontDecoderTable table = build_document_font_decoders(*document, bcmaps);
    ExtractionCaches caches(table);
    const FontResources fonts = document->page_fonts(document->pages().at(0));
    ASSERT_EQ(fonts.size(), 2U);
    const auto& [unicode_name, unicode_font] = fonts.at(0);
    const auto& [shift_jis_name, shift_jis_font] = fonts.at(1);
    const auto ucs2 = table.shared_collections()->predefined_cmap("UniJIS-UCS2-H", bcmaps);
    const auto rksj = table.shared_collections()->predefined_cmap("90ms-RKSJ-H", bcmaps);
    ASSERT_TRUE(ucs2 && rksj);

    const FontDecoder* decoder = table.find(unicode_font.get("ToUnicode").reference_id()->number);
    ASSERT_TRUE(decoder && decoder->primary.through_cids);
    EXPECT_EQ(decoder->primary.through_cids->cmap, ucs2);
    const auto unicode_facts = caches.fonts.facts(*document, unicode_name, unicode_font, bcmaps);
    ASSERT_TRUE(unicode_facts->widths);
    EXPECT_EQ(unicode_facts->widths->cmap, ucs2);
    EXPECT_EQ(width_of_code(*unicode_facts->widths, 0x0031), 530);
    EXPECT_EQ(unicode_facts->widths->space_width, 210);

    const auto map = caches.fonts.cid_unicode_map(*document, shift_jis_font, bcmaps);
    ASSERT_TRUE(map && map->through_cids);
    EXPECT_EQ(map->through_cids->cmap, rksj);
    const auto facts = caches.fonts.facts(*document, shift_jis_name, shift_jis_font, bcmaps);
    ASSERT_TRUE(facts->widths);
    const FontWidths& widths = *facts->widths;
    EXPECT_EQ(widths.cmap, rksj);
    EXPECT_EQ(widths.space_width, 500);
    std::vector<std::uint16_t> codes;
    for_each_code("1\x82\xA0", widths, [&](std::uint16_t code) { codes.push_back(code); });
    EXPECT_EQ(codes, (std::vector<std::uint16_t>{0x31, 0x82A0}));
    EXPECT_EQ(width_of_code(widths, 0x31), 480);
    EXPECT_EQ(width_of_code(widths, 0x82A0), 1000);

    auto extraction = extract_text_items(*document, table, std::nullopt, false, bcmaps, caches);
    ASSERT_TRUE(extraction);
    ASSERT_EQ(extraction->items.size(), 2U);
    EXPECT_EQ(extraction->items[0].text, "1");
    EXPECT_NEAR(extraction->items[0].width, 5.3F, 1e-3F);
    EXPECT_EQ(extraction->items[1].text, "1\xE3\x81\x82");
    EXPECT_NEAR(extraction->items[1].width, 14.8F, 1e-3F);  // 480 + 1000 thousandths at 10 pt
}

}  // namespace
}  // namespace folioscope
