/*
 * Builds small PDFs in memory, loads them back and checks what analyze_page reports for a page:
 * operator counts, images, distinct characters and the verdicts on vector text and fonts. A test
 * adds bodies to a PdfBuilder, weaves the returned object numbers into later bodies with ref, and
 * adds the page tree just before building. stats_of then loads the result and measures the first
 * page. Tests that carry a budget or cache from page to page load the document themselves, since
 * that state has to outlive a single call. The last tests call the font and value helpers
 * directly, without measuring a page.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "pdf_support/pdf_builder.hpp"
#include "fonts/font_probes.hpp"
#include "load/page_stats.hpp"

namespace folioscope {
namespace {

using testing::PdfBuilder;
using testing::ref;

// The stream data is a single byte whatever size is declared, so the pixel counts the tests expect
// can come only from /Width and /Height.
std::string image(int width, int height) {
    return PdfBuilder::stream_body("/Type /XObject /Subtype /Image /Width " + std::to_string(width) + " /Height " +
                                       std::to_string(height) + " /ColorSpace /DeviceGray /BitsPerComponent 8",
                                   "x");
}

// Loads the built file and measures its first page.
PageStats stats_of(const PdfBuilder& pdf) {
    auto doc = Document::load(pdf.build());
    EXPECT_TRUE(doc) << (doc ? "" : doc.error().message);
    return analyze_page(*doc, *doc->pages().at(0).reference_id());
}

// Zero times gives an empty string, which the vector-text rows without text operators depend on.
std::string repeat(std::string_view text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

TEST(PdfDetector, PageWithoutContentOrResourcesIsAllZero) {
    PdfBuilder pdf;
    pdf.add_page_tree({"<< /Type /Page >>"});
    const PageStats stats = stats_of(pdf);
    // The counters are unsigned, so one check covers them: a sum of zero means that each of them
    // is zero.
    EXPECT_EQ(stats.text_ops + stats.path_ops + stats.font_ops + stats.image_count + stats.distinct_chars, 0u);
    EXPECT_EQ(stats.image_pixels, 0u);
    EXPECT_FALSE(stats.has_images || stats.has_large_image || stats.vector_text || stats.has_text_font);
}

TEST(PdfDetector, FormsAndImagesReachedTwiceCountOnce) {
    PdfBuilder pdf;
    const int photo = pdf.add(image(1000, 500));
    const int form = pdf.add_stream("/Type /XObject /Subtype /Form /Resources << /XObject << /Im1 " + ref(photo) + " >> >>",
                                    "(Form text) Tj 0 0 m");
    // The same entries go into the page's own resources and the inherited ones, and the photo is
    // also named by the form, so the walk meets the form by two routes and the photo by three.
    const std::string xobjects = "/XObject << /Fm1 " + ref(form) + " /Im1 " + ref(photo) + " >>";
    const int inherited = pdf.add("<< " + xobjects + " >>");
    const int content = pdf.add_stream("", "/Fm1 Do (ab) Tj");
    pdf.add_page_tree({PdfBuilder::page(content, xobjects)}, "/Resources " + ref(inherited));
    const PageStats stats = stats_of(pdf);
    // One Tj stands in the page and one in the form. Counting the form once for each dictionary
    // that names it would give 3 text operators, and 2 path operators instead of 1.
    EXPECT_EQ(stats.text_ops, 2u);
    EXPECT_EQ(stats.path_ops, 1u);
    EXPECT_EQ(stats.image_count, 1u);
    EXPECT_EQ(stats.image_pixels, 500'000u);
    EXPECT_TRUE(stats.has_images);
    EXPECT_TRUE(stats.has_large_image);
    EXPECT_EQ(stats.distinct_chars, 9u);  // F o r m blank-free: F,o,r,m,t,e,x + a,b
    EXPECT_EQ(stats.alnum_chars, 9u);
}

TEST(PdfDetector, LargeImageNeedsOneBigImageOrTwoMillionPixels) {
    struct Case {
        std::vector<std::pair<int, int>> images;
        bool large;
    };
    // One 1000 x 500 image has 500,000 pixels and is large by itself; 999 x 500 has 499,500 and is
    // not. Five of the smaller ones add up to 2,497,500 and pass on the page's sum, while two
    // reach only 999,000.
    const std::vector<Case> cases = {
        {{{1000, 500}}, true},
        {{{999, 500}}, false},
        {{{999, 500}, {999, 500}, {999, 500}, {999, 500}, {999, 500}}, true},
        {{{999, 500}, {999, 500}}, false},
    };
    for (const Case& c : cases) {
        PdfBuilder pdf;
        std::string xobjects = "/XObject <<";
        for (std::size_t i = 0; i < c.images.size(); ++i) {
            // Each image is added as an object of its own, so equal sizes in a row still count
            // separately and are not taken for one image reached twice.
            xobjects += " /Im" + std::to_string(i) + " " + ref(pdf.add(image(c.images[i].first, c.images[i].second)));
        }
        xobjects += " >>";
        // The content draws nothing, so these images are found through the resource dictionary and
        // not through a Do operator.
        pdf.add_page_tree({PdfBuilder::page(pdf.add_stream("", "q Q"), xobjects)});
        const PageStats stats = stats_of(pdf);
        EXPECT_EQ(stats.has_large_image, c.large) << c.images.size() << " images";
        EXPECT_EQ(stats.image_count, c.images.size());
    }
}

TEST(PdfDetector, VectorTextNeedsManyPathsFewTextOperatorsAndFewLetters) {
    struct Case {
        int paths;
        int texts;
        bool vector_text;
    };
    // The first two rows differ by one path operator, which pins the boundary exactly: with five
    // text operators 1001 paths are enough and 1000 are not. The third row shows that having no
    // text operators does not make up for too few paths.
    for (const Case& c : std::vector<Case>{{1001, 5, true}, {1000, 5, false}, {999, 0, false}, {5000, 0, true}}) {
        PdfBuilder pdf;
        // The text operators repeat the same ten digits, so adding more of them raises the
        // operator count but never the number of distinct characters above ten.
        pdf.add_page_tree({PdfBuilder::page(pdf.add_stream("", repeat("0 0 m\n", c.paths) + repeat("(0123456789) Tj\n", c.texts)))});
        const PageStats stats = stats_of(pdf);
        EXPECT_EQ(stats.path_ops, static_cast<std::uint32_t>(c.paths));
        EXPECT_EQ(stats.vector_text, c.vector_text) << c.paths << " paths, " << c.texts << " texts";
    }
}

// Binary mode keeps the font program's bytes unchanged on platforms that translate line ends. A
// file that cannot be opened yields an empty string, which type0_font takes to mean no program.
std::string read_fixture(const std::string& name) {
    std::ifstream file(std::string(QV_FIXTURES_DIR) + "/pdf/" + name, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// A Type0 font with Identity-H encoding whose descendant embeds `program`
// (none: no program).
std::string type0_font(PdfBuilder& pdf, std::string_view program, std::string_view extra = "") {
    // Objects are added from the inside out, program, descriptor, then descendant, because each
    // needs the number of the one before. The font itself is only returned as text, so the caller
    // decides whether it becomes an object or is written in place.
    std::string descriptor = "<< /Type /FontDescriptor /FontName /X";
    if (!program.empty()) descriptor += " /FontFile2 " + ref(pdf.add_stream("", program, true));
    descriptor += " >>";
    const int descendant = pdf.add("<< /Type /Font /Subtype /CIDFontType2 /FontDescriptor " + ref(pdf.add(descriptor)) +
                                   " /W [1 [500]] >>");
    return "<< /Type /Font /Subtype /Type0 /Encoding /Identity-H /DescendantFonts [" + ref(descendant) + "] " +
           std::string(extra) + " >>";
}

// The three font verdicts of PageStats. They are filled by position, both in font_flags and in the
// table of cases, so reordering the members would silently swap the expectations.
struct FontFlags {
    bool undecodable;
    bool only_type3;
    bool text_font;
};

// Names the fonts F0, F1 and so on, and selects each with Tf before showing one string, so that
// every listed font is used by the page. With by_reference false the dictionaries are written
// straight into the Font resource.
FontFlags font_flags(PdfBuilder& pdf, const std::vector<std::string>& fonts, bool by_reference = true) {
    std::string entries = "/Font <<";
    std::string content;
    for (std::size_t i = 0; i < fonts.size(); ++i) {
        const std::string name = "F" + std::to_string(i);
        entries += " /" + name + " " + (by_reference ? ref(pdf.add(fonts[i])) : fonts[i]);
        content += "/" + name + " 10 Tf (x) Tj\n";
    }
    entries += " >>";
    pdf.add_page_tree({PdfBuilder::page(pdf.add_stream("", content), entries)});
    const PageStats stats = stats_of(pdf);
    return {stats.undecodable_cid_fonts, stats.only_type3_fonts, stats.has_text_font};
}

TEST(PdfDetector, FontJudgement) {
    const std::string type3 = "<< /Type /Font /Subtype /Type3 >>";
    // The map is the integer 0 and holds no mappings, so the rows that expect decodable text show
    // that the presence of the key is what counts.
    const std::string type3_mapped = "<< /Type /Font /Subtype /Type3 /ToUnicode 0 >>";
    const std::string truetype = "<< /Type /Font /Subtype /TrueType /BaseFont /Arial >>";
    const std::string no_subtype = "<< /Type /Font >>";
    struct Case {
        std::string name;
        // A function rather than ready strings, because type0_font adds its descriptor and
        // descendant to the builder it is given. Those object numbers mean something only in the
        // PDF that also receives the font.
        std::function<std::vector<std::string>(PdfBuilder&)> fonts;
        FontFlags expected;
    };
    // The undecodable flag judges the page as a whole: a Type3 font without a map beside the Type0
    // font leaves it set, while one TrueType font clears it. Likewise a single mapped Type3 font
    // is enough to clear only_type3 and set text_font.
    const std::vector<Case> cases = {
        {"IdentityWithoutProgramAndType3", [&](PdfBuilder& p) { return std::vector{type0_font(p, ""), type3}; },
         {true, false, false}},
        {"AddingTrueTypeClearsUndecodable",
         [&](PdfBuilder& p) { return std::vector{type0_font(p, ""), type3, truetype}; }, {false, false, true}},
        {"MacOnlyProgramIsUndecodable",
         [&](PdfBuilder& p) { return std::vector{type0_font(p, read_fixture("mac_cmap.ttf"))}; }, {true, false, false}},
        {"UnicodeProgramDecodes",
         [&](PdfBuilder& p) { return std::vector{type0_font(p, read_fixture("unicode_cmap.ttf"))}; },
         {false, false, true}},
        {"ToUnicodeDecodes", [&](PdfBuilder& p) { return std::vector{type0_font(p, "", "/ToUnicode 0")}; },
         {false, false, true}},
        {"OnlyType3", [&](PdfBuilder&) { return std::vector{type3, type3}; }, {false, true, false}},
        {"Type3WithToUnicode", [&](PdfBuilder&) { return std::vector{type3, type3_mapped}; }, {false, false, true}},
        {"NoSubtypeIsDecodableButNoTextFont", [&](PdfBuilder&) { return std::vector{no_subtype}; }, {false, false, false}},
    };
    for (const Case& c : cases) {
        PdfBuilder pdf;
        const FontFlags flags = font_flags(pdf, c.fonts(pdf));
        EXPECT_EQ(flags.undecodable, c.expected.undecodable) << c.name;
        EXPECT_EQ(flags.only_type3, c.expected.only_type3) << c.name;
        EXPECT_EQ(flags.text_font, c.expected.text_font) << c.name;
    }
    // Fonts held directly in the Font resource take no part.
    PdfBuilder direct;
    // The same two fonts held by reference set only_type3 in the table above, so three unset flags
    // here show that they were passed over.
    const FontFlags flags = font_flags(direct, {type3, type3}, false);
    EXPECT_FALSE(flags.undecodable || flags.only_type3 || flags.text_font);
}

TEST(PdfDetector, FontNamesResolveThroughInheritedResources) {
    PdfBuilder pdf;
    const int font = pdf.add("<< /Type /Font /Subtype /Type3 >>");
    const int inherited = pdf.add("<< /Font << /T3 " + ref(font) + " >> >>");
    // The page's own dictionary names no font. T3 is listed only in the resources on the page
    // tree, so the Type3 verdict depends on the lookup reaching them.
    pdf.add_page_tree({PdfBuilder::page(pdf.add_stream("", "/T3 12 Tf (abc) Tj"))}, "/Resources " + ref(inherited));
    const PageStats stats = stats_of(pdf);
    EXPECT_EQ(stats.font_ops, 1u);
    EXPECT_TRUE(stats.only_type3_fonts);
}

// Pages that share a huge resource dictionary spend one budget: once it is
// spent, the walks stop with what they gathered.
TEST(PdfDetector, SharedBudgetStopsWalksOverHugeResources) {
    PdfBuilder pdf;
    std::string xobjects = "/XObject <<";
    for (int i = 0; i < 3000; ++i) xobjects += " /Im" + std::to_string(i) + " " + ref(pdf.add(image(10, 10)));
    const int shared = pdf.add("<< " + xobjects + " >> >>");
    pdf.add_page_tree({PdfBuilder::page(0), PdfBuilder::page(0)}, "/Resources " + ref(shared));
    auto doc = Document::load(pdf.build());
    ASSERT_TRUE(doc);

    // This call takes no shared budget and shows that an unhindered walk reaches all 3,000 images.
    EXPECT_EQ(analyze_page(*doc, *doc->pages()[0].reference_id()).image_count, 3000u);
    DetectorBudget budget;
    // The budget is changed by the calls: the first page spends 3,000 visits, one for each image,
    // and leaves 1,000 for the second. The counts add up to exactly 4,000, so a new kind of visit
    // charged to the budget would alter the second page's count.
    budget.remaining = 4000;
    const PageStats first = analyze_page(*doc, *doc->pages()[0].reference_id(), budget);
    const PageStats second = analyze_page(*doc, *doc->pages()[1].reference_id(), budget);
    EXPECT_EQ(first.image_count, 3000u);
    EXPECT_EQ(second.image_count, 1000u);  // what the remaining 1,000 visits reached
    EXPECT_EQ(budget.remaining, 0u);
}

// Flattens the statistics to one string, so a single comparison covers them and a failure prints
// both sides. Numbers are parted by blanks so that 1 23 and 12 3 stay different; the flags are one
// digit each and need none. A field left out here is not compared.
std::string stats_fields(const PageStats& s) {
    std::ostringstream out;
    out << s.image_pixels << ' ' << s.text_ops << ' ' << s.image_count << ' ' << s.distinct_chars << ' '
        << s.alnum_chars << ' ' << s.path_ops << ' ' << s.font_ops << ' ' << s.has_images << s.has_large_image
        << s.vector_text << s.undecodable_cid_fonts << s.only_type3_fonts << s.has_text_font;
    return out.str();
}

// Pages drawing the same content stream and form: measuring them with one
// cache gives each page what measuring it alone gives, and counts the same
// decoded bytes against the document's cap as decoding every time does.
TEST(PdfDetector, SharedStreamScansAreReusedWithTheSameStatsAndDecodedOnce) {
    PdfBuilder pdf;
    const int font = pdf.add("<< /Type /Font /Subtype /Type3 >>");
    const std::string form_content = "/T3 9 Tf (Header 12) Tj 0 0 m 5 5 l S";
    const std::string shared_content = "/Fm1 Do (shared body) Tj";
    const int form = pdf.add_stream("/Type /XObject /Subtype /Form /Resources << /Font << /T3 " + ref(font) + " >> >>",
                                    form_content, true);
    const int shared = pdf.add_stream("", shared_content, true);
    const std::string resources = "/XObject << /Fm1 " + ref(form) + " >>";
    pdf.add_page_tree({PdfBuilder::page(shared, resources), PdfBuilder::page(pdf.add_stream("", "(own <41>) Tj"), resources),
                       PdfBuilder::page(shared, resources)});
    const std::string bytes = pdf.build();
    // Two documents are loaded because each keeps its own running total of decoded bytes. They
    // come from the same bytes, so a page id taken from one also fits the other.
    auto cached = Document::load(bytes);
    auto alone = Document::load(bytes);
    ASSERT_TRUE(cached && alone);

    // Both live outside the loop, as reuse happens only if the later pages see what the earlier
    // ones stored.
    DetectorBudget budget;
    DetectorCache cache;
    for (std::size_t i = 0; i < 3; ++i) {
        const ObjectId page = *cached->pages()[i].reference_id();
        EXPECT_EQ(stats_fields(analyze_page(*cached, page, budget, cache)), stats_fields(analyze_page(*alone, page)))
            << "page " << i + 1;
    }
    // The three entries are the form, the shared content and the second page's own content.
    EXPECT_EQ(cache.streams.size(), 3u);
    // Each page alone decodes the form and its own content; with the cache
    // the shared content and the form are decoded (and counted against the
    // document's decode cap) once, however many pages draw them.
    EXPECT_GT(cached->decoded_bytes_total(), 0u);
    // Measured alone, the pages decode the form three times and the shared content twice; with the
    // cache each is decoded once. The saving is one shared content of 24 bytes and two forms of
    // 37, 98 in all. The second page's own content is decoded once either way and cancels out.
    EXPECT_EQ(alone->decoded_bytes_total() - cached->decoded_bytes_total(),
              shared_content.size() + 2 * form_content.size());
}

TEST(PdfDetector, WArrayMedian) {
    struct Case {
        std::string w;
        bool high;
    };
    // A W array gives either a first code with an array of widths, or a first code, a last code
    // and one width. Only the codes enter the median: counting the widths in the first row would
    // make it high. In the last row the codes are 1 to 5 and 80, whose middle is low despite the
    // 80. A median of 64 is not yet high, while 70 is.
    const std::vector<Case> cases = {
        {"[1 [500 500 500]]", false},
        {"[100 110 500]", true},
        {"[70]", true},
        {"[/x 70]", true},
        {"[]", false},
        {"[1 2 [] 3]", false},
        {"[65535 [1 1 1]]", false},  // 65535, 0, 1: wraps round
        {"[60 70 500 1 2 500]", false},  // 1, 2, 60 ... 70: index 6 is 64
        {"[1 5 500 80 [1]]", false},
    };
    for (const Case& c : cases) {
        PdfBuilder pdf;
        const int font = pdf.add("<< /Type /Font /W " + c.w + " >>");
        pdf.add_page_tree({PdfBuilder::page(0)});
        auto doc = Document::load(pdf.build());
        ASSERT_TRUE(doc);
        EXPECT_EQ(w_array_has_high_median(*doc->object({static_cast<std::uint32_t>(font), 0})), c.high) << c.w;
    }
    PdfBuilder pdf;
    // Written in place, this array gives true in the table above. Behind a reference it gives
    // false, since the function receives only the font object and has no document to resolve it
    // with.
    const int array = pdf.add("[70]");
    const int font = pdf.add("<< /W " + ref(array) + " >>");
    const int none = pdf.add("<< /Type /Font >>");
    pdf.add_page_tree({PdfBuilder::page(0)});
    auto doc = Document::load(pdf.build());
    EXPECT_FALSE(w_array_has_high_median(*doc->object({static_cast<std::uint32_t>(font), 0})));
    EXPECT_FALSE(w_array_has_high_median(*doc->object({static_cast<std::uint32_t>(none), 0})));
}

TEST(PdfDetector, FontFile3Id) {
    PdfBuilder pdf;
    const int program = pdf.add_stream("/Subtype /OpenType", "x");
    const int with3 = pdf.add("<< /FontFile3 " + ref(program) + " >>");
    const int without = pdf.add("<< /FontName /X >>");
    pdf.add_page_tree({PdfBuilder::page(0)});
    auto doc = Document::load(pdf.build());
    const Object descriptor = *doc->object({static_cast<std::uint32_t>(with3), 0});
    // An id passed in wins over the descriptor's own FontFile3 entry, and is returned as it is,
    // even though the descriptor names another stream. Only without one is the descriptor asked,
    // and with neither the result is empty.
    const ObjectId given{42, 0};
    EXPECT_EQ(font_file3_id(given, descriptor), given);
    EXPECT_EQ(font_file3_id(std::nullopt, descriptor), (ObjectId{static_cast<std::uint32_t>(program), 0}));
    EXPECT_EQ(font_file3_id(std::nullopt, *doc->object({static_cast<std::uint32_t>(without), 0})), std::nullopt);
}

TEST(PdfDetector, SmallValueHelpers) {
    // The length is given because the text starts with a zero byte, which would otherwise end it
    // at once. Bytes pair up high byte first, the odd fifth byte is dropped, and the lone
    // surrogate D83D is kept as a plain unit.
    EXPECT_EQ(utf16be_units(std::string("\x00\x41\xD8\x3D\xDE", 5)), (std::vector<std::uint16_t>{0x0041, 0xD83D}));
    EXPECT_TRUE(utf16be_units("").empty());
    EXPECT_FALSE(object_as_reference(Object{}));
    EXPECT_FALSE(object_as_integer(Object{}));
}

}  // namespace
}  // namespace folioscope
