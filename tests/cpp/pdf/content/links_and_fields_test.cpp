/*
 * Checks how links, form field values and word gaps are read from a page. The link and form tests
 * write a small PDF in memory, load it and compare the collected text items, going through
 * links_of or field_texts so that a case is just object bodies and expected values. The word gap
 * tests need no PDF: they lay out text items by hand at a fixed pitch, so the ratio of gap to font
 * size is known in advance. No state passes from one test to another.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf_support/pdf_builder.hpp"
#include "content/links_and_fields.hpp"
#include "content/text_extraction.hpp"

namespace folioscope {
namespace {

using testing::PdfBuilder;
using testing::ref;

// Puts the annotations, as indirect objects, on a single 612 by 792 page with empty content, so
// whatever comes back stems from the annotations. The final argument 1 is the page number given to
// the collector.
std::vector<TextItem> links_of(const std::vector<std::string>& annotations) {
    PdfBuilder pdf;
    std::string annots = "/Annots [";
    for (const std::string& annotation : annotations) annots += ref(pdf.add(annotation)) + " ";
    annots += "]";
    const int content = pdf.add_stream("", "");
    pdf.add_page_tree({PdfBuilder::page(content, "", "/MediaBox [0 0 612 792] " + annots)});
    auto document = Document::load(pdf.build());
    EXPECT_TRUE(document);
    return collect_page_links(*document, *document->pages().at(0).reference_id(), 1);
}

TEST(PageLinks, UriLinksWithTheirRectangles) {
    // The first two entries give links; the second shows that an action with /URI but no /S is
    // accepted. The other three give none: a /Rect of three numbers, a GoTo action without a URI,
    // and a /Text annotation that does carry one.
    const auto links = links_of({
        "<< /Type /Annot /Subtype /Link /Rect [10 20 110 40] /A << /S /URI /URI (http://a.example/) >> >>",
        "<< /Type /Annot /Subtype /Link /Rect [110 40 10 20] /A << /URI (http://b.example/) >> >>",
        "<< /Type /Annot /Subtype /Link /Rect [10 20 110] /A << /URI (http://c.example/) >> >>",
        "<< /Type /Annot /Subtype /Link /Rect [10 20 110 40] /A << /S /GoTo /D [1 0 R /Fit] >> >>",
        "<< /Type /Annot /Subtype /Text /Rect [10 20 110 40] /A << /URI (http://d.example/) >> >>",
    });
    ASSERT_EQ(links.size(), 2U);
    EXPECT_EQ(links[0].text, "http://a.example/");
    EXPECT_EQ(links[0].link_target, "http://a.example/");
    EXPECT_EQ(links[0].kind, TextItemKind::Link);
    EXPECT_FLOAT_EQ(links[0].x, 10);
    EXPECT_FLOAT_EQ(links[0].y, 20);
    EXPECT_FLOAT_EQ(links[0].width, 100);
    EXPECT_FLOAT_EQ(links[0].height, 20);
    // The rectangle is not normalised: its corners are subtracted in the order written, so [110 40
    // 10 20] gives 10 - 110 = -100 and 20 - 40 = -20.
    EXPECT_FLOAT_EQ(links[1].width, -100);
    EXPECT_FLOAT_EQ(links[1].height, -20);
}

// Renders each field as "text@page", so that one string comparison covers name, value, page and
// order.
std::vector<std::string> field_texts(const std::string& bytes) {
    auto document = Document::load(bytes);
    EXPECT_TRUE(document);
    const PageObjectMap pages = build_page_object_map(*document);
    std::vector<std::string> out;
    for (const TextItem& item : collect_document_form_fields(*document, pages)) {
        EXPECT_EQ(item.kind, TextItemKind::FormField);
        out.push_back(item.text + "@" + std::to_string(item.page));
    }
    return out;
}

TEST(FormFields, FieldTreeValuesAndPages) {
    PdfBuilder pdf;
    const int content = pdf.add_stream("", "");
    // Reserved first because the person field and its kid refer to each other, so the number must
    // exist before either body is written.
    const int person = pdf.reserve();
    const int name = pdf.add("<< /T (name) /FT /Tx /V (Ann) /Parent " + ref(person) + " >>");
    // This kid has no /Parent, yet "person.age" is expected: the name prefix comes from walking
    // down /Kids.
    const int age = pdf.add("<< /T (age) /FT /Tx /V (41) >>");
    pdf.set(person, "<< /T (person) /Kids [" + ref(name) + " " + ref(age) + "] >>");
    const int check_yes = pdf.add("<< /T (yes) /FT /Btn /V /Yes >>");
    // A button value of /1 reads as "Yes" and /Off gives no item, while /On keeps its own name.
    const int check_one = pdf.add("<< /T (one) /FT /Btn /V /1 >>");
    const int check_off = pdf.add("<< /T (off) /FT /Btn /V /Off >>");
    const int check_on = pdf.add("<< /T (on) /FT /Btn /V /On >>");
    // The number between the two strings is skipped, giving "a, b".
    const int list = pdf.add("<< /T (list) /FT /Ch /V [(a) 3 (b)] >>");
    const int empty = pdf.add("<< /T (empty) /FT /Tx /V () >>");
    const int signature = pdf.add("<< /T (sig) /FT /Sig /V (x) >>");
    const int widget = pdf.reserve();
    const int parent = pdf.add("<< /T (parent) /FT /Tx /Kids [" + ref(widget) + "] >>");
    const int utf16 = pdf.add("<< /T <FEFF0074> /FT /Tx /V <FEFF00E9> >>");
    // Without a byte order mark the bytes are read as PDFDocEncoding, where E9 is e acute and 8D
    // is the left double quotation mark.
    const int pdfdoc = pdf.add("<< /T (doc) /FT /Tx /V <E98D> >>");
    // A field that lists its own ancestor among its kids.
    const int loop = pdf.reserve();
    pdf.set(loop, "<< /T (loop) /Kids [" + ref(loop) + "] >>");
    // add_page_tree numbers the Pages node first, then the pages in order.
    const int first_page = loop + 2;
    // The widget has neither /T nor /FT, so its name and type come from the parent field, and /P
    // places it on page 2. Fields without /P are expected on page 1.
    pdf.set(widget, "<< /V (w) /Rect [100 200 50 150] /P " + ref(first_page + 1) + " >>");
    const int catalog = pdf.add_page_tree({PdfBuilder::page(content), PdfBuilder::page(content)});
    const std::string fields = "[" + ref(person) + " " + ref(check_yes) + " " + ref(check_one) + " " +
                               ref(check_off) + " " + ref(check_on) + " " + ref(list) + " " + ref(empty) + " " +
                               ref(signature) + " " + ref(parent) + " " + ref(utf16) + " " + ref(pdfdoc) + " " +
                               ref(loop) + " (direct)]";
    // Added after the page tree on purpose: an object added between the loop field and
    // add_page_tree would shift the numbers computed from loop.
    const int acro = pdf.add("<< /Fields " + fields + " >>");
    pdf.set(catalog, "<< /Type /Catalog /Pages " + ref(loop + 1) + " /AcroForm " + ref(acro) + " >>");
    const std::string patched = pdf.build();
    EXPECT_EQ(field_texts(patched),
              (std::vector<std::string>{"person.name: Ann@1", "person.age: 41@1", "yes: Yes@1", "one: Yes@1",
                                        "on: On@1", "list: a, b@1", "parent: w@2", "t: \xC3\xA9@1",
                                        "doc: \xC3\xA9\xE2\x80\x9C@1"}));
}

TEST(FormFields, MissingRootOrAcroFormGivesNothing) {
    PdfBuilder pdf;
    const int content = pdf.add_stream("", "");
    pdf.add_page_tree({PdfBuilder::page(content)});
    EXPECT_TRUE(field_texts(pdf.build()).empty());
}

TEST(WordGap, AdaptiveRatio) {
    // With a font size of 10, a gap of 5 is a ratio of 0.5, and count items yield count - 1
    // ratios.
    auto items_with_gap = [](float gap, std::size_t count, const char* text = "word") {
        std::vector<TextItem> items;
        float x = 0;
        for (std::size_t i = 0; i < count; ++i) {
            TextItem item;
            item.text = text;
            item.x = x;
            item.width = 20;
            item.font_size = 10;
            items.push_back(item);
            x += 20 + gap;
        }
        return items;
    };
    // Nine items give eight ratios, just enough for an adaptive result; one fewer falls back to
    // 0.1.
    EXPECT_FLOAT_EQ(adaptive_word_gap(items_with_gap(5, 9)), 0.5F * 1.55F);
    EXPECT_FLOAT_EQ(adaptive_word_gap(items_with_gap(5, 8)), 0.1F);    // seven ratios
    EXPECT_FLOAT_EQ(adaptive_word_gap(items_with_gap(3, 20)), 0.1F);   // smallest below 0.4
    // The ratio 2.5 times 1.55 would be 3.875, so the limit of 2.0 applies.
    EXPECT_FLOAT_EQ(adaptive_word_gap(items_with_gap(25, 20)), 2.0F);  // capped
    EXPECT_FLOAT_EQ(adaptive_word_gap(items_with_gap(5, 20, "\xE6\x97\xA5")), 0.1F);  // CJK pairs skipped
}

TEST(WordGap, LetterSpacingRepair) {
    // Items are 30 wide and start 38 apart, which leaves a gap of 8, or 0.8 of the font size,
    // between neighbours.
    auto page_of = [](const std::vector<std::string>& texts) {
        std::vector<TextItem> items;
        float x = 0;
        for (const std::string& text : texts) {
            TextItem item;
            item.text = text;
            item.x = x;
            item.width = 30;
            item.font_size = 10;
            items.push_back(item);
            x += 38;
        }
        return items;
    };
    // A letter-spaced page: every spaced item is closed up.
    auto spaced = page_of({"H e l l o", "W O R L D", "a b c", "word"});
    repair_letter_spacing(spaced);
    EXPECT_EQ(spaced[0].text, "Hello");
    EXPECT_EQ(spaced[1].text, "WORLD");
    // Elsewhere only spaced words with small letters are closed up.
    auto mixed = page_of({"H e l l o", "W O R L D", "plain", "text", "here", "more"});
    repair_letter_spacing(mixed);
    EXPECT_EQ(mixed[0].text, "Hello");
    EXPECT_EQ(mixed[1].text, "W O R L D");
    // A page of words set glyph by glyph gets its own word gap; a page of
    // table cells holding one digit or one bullet each does not (its cell
    // gaps are no word gaps, and the words of neighbouring cells never join).
    auto glyphs = page_of({"S", "u", "m", "m", "a", "r", "y", "o", "f", "t", "h", "e", "y", "e", "a", "r"});
    EXPECT_TRUE(repair_letter_spacing(glyphs).has_value());
    // Same number of items at the same positions as the glyph page, so the text alone decides the
    // different outcome.
    auto cells = page_of({"Handgun", "0", "3", "\u25CF", "1", "Long Gun", "0", "\u25CF", "7", "0", "9", "Other", "4",
                          "\u25CF", "0", "2"});
    EXPECT_FALSE(repair_letter_spacing(cells).has_value());
}

}  // namespace
}  // namespace folioscope
