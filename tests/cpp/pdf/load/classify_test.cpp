/*
 * Tests page selection, the per-page rules and the classification of whole documents. Selection
 * and page rules are called directly with hand-filled values. Document cases go through small PDFs
 * made in memory: page_of adds the objects of one page to a builder, and classify joins the pages
 * into a tree, loads the bytes and classifies them. A page body refers to its objects by number,
 * so it is only good with the builder that made it. The last test forks, so that the memory peak
 * it measures belongs to one document.
 */
#include "load/classify.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "pdf_support/flate_zeros.hpp"
#include "pdf_support/pdf_builder.hpp"

namespace folioscope {
namespace {

using testing::PdfBuilder;
using testing::ref;
using C = PdfClassification;

std::vector<std::uint32_t> pages(std::initializer_list<std::uint32_t> list) { return list; }

TEST(PdfClassify, SelectPages) {
    struct Case {
        PageSelection selection;
        std::uint32_t page_count;
        std::vector<std::uint32_t> expected;
    };
    // A sample takes its pages at an even step from page 1 and always ends on the last page. The
    // step is the page count less two, divided by the sample size less one, rounded down: 8 of 20
    // gives 18 / 7 = 2, so 1, 3, ... 13 and then 20. A sample as large as the document takes every
    // page. Listed pages come back sorted, without duplicates and without numbers outside the
    // document, so 0 and 9 vanish from a list for 5 pages.
    const std::vector<Case> cases = {
        {PageSelection::adaptive(), 3, pages({1, 2, 3})},
        {PageSelection::all(), 2, pages({1, 2})},
        {PageSelection::sample(8), 100, pages({1, 15, 29, 43, 57, 71, 85, 100})},
        {PageSelection::sample(8), 9, pages({1, 2, 3, 4, 5, 6, 7, 9})},
        {PageSelection::sample(8), 20, pages({1, 3, 5, 7, 9, 11, 13, 20})},
        {PageSelection::sample(8), 8, pages({1, 2, 3, 4, 5, 6, 7, 8})},
        {PageSelection::sample(2), 50, pages({1, 50})},
        {PageSelection::sample(1), 50, pages({1})},
        {PageSelection::sample(0), 50, {}},
        {PageSelection::sample(8), 0, {}},
        {PageSelection::sample(5), 6, pages({1, 2, 3, 4, 6})},  // step 4 / 4 = 1
        {PageSelection::listed({5, 0, 2, 9, 2}), 5, pages({2, 5})},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(select_pages(c.selection, c.page_count).pages, c.expected) << c.page_count << " pages";
    }
    // Adaptive and all select the same pages; what sets them apart is whether the reading may end
    // before the last one.
    EXPECT_TRUE(select_pages(PageSelection::adaptive(), 3).may_stop_early);
    EXPECT_FALSE(select_pages(PageSelection::all(), 3).may_stop_early);
}

TEST(PdfClassify, PerPageTests) {
    // Five text operators clear the minimum of 3 passed as the second argument. Once the page has
    // images the bar rises to 10, so the same five fail and ten pass.
    PageStats text{};
    text.text_ops = 5;
    text.distinct_chars = 12;
    EXPECT_TRUE(is_text_page(text, 3));
    PageStats with_images = text;
    with_images.has_images = true;
    EXPECT_FALSE(is_text_page(with_images, 3));  // needs max(10, m) text operators
    with_images.text_ops = 10;
    EXPECT_TRUE(is_text_page(with_images, 3));
    // Three operators still meet the minimum and has_images stays false, so it is the 11 images
    // against 3 text operators that keep this from being a text page.
    PageStats heavy = text;
    heavy.image_count = 11;
    heavy.text_ops = 3;
    EXPECT_TRUE(is_image_heavy(heavy));
    EXPECT_FALSE(is_text_page(heavy, 3));

    // Without a text font even 40 text operators do not stop a page with a large image from being
    // a scan. Setting has_text_font alone reverses the answer.
    PageStats scan{};
    scan.has_large_image = true;
    scan.has_images = true;
    scan.image_count = 1;
    scan.text_ops = 40;
    EXPECT_TRUE(is_scan_page(scan));
    scan.has_text_font = true;
    EXPECT_FALSE(is_scan_page(scan));  // an OCR layer with a real font: at most 9 text operators
    PageStats bare_image{};
    bare_image.has_images = true;
    EXPECT_TRUE(page_needs_ocr(bare_image, 3));
    EXPECT_FALSE(page_needs_ocr(text, 3));
}

// Page kinds for fixture documents.
enum class Kind { Text, Blank, Scan, ScanWithPageNumber, SmallImage, Type3Text, Type3NamedText };

// Adds the streams, images and fonts of one page to the builder and returns the page body that
// refers to them. The shared text shows 40 strings with 17 distinct characters other than the
// blank, well above the small minimums used in the page tests.
std::string page_of(PdfBuilder& pdf, Kind kind) {
    std::string text;
    for (int i = 0; i < 40; ++i) text += "(Hello world 0123456789) Tj\n";
    switch (kind) {
        case Kind::Text: return PdfBuilder::page(pdf.add_stream("", "BT " + text + "ET"));
        case Kind::Blank: return PdfBuilder::page(pdf.add_stream("", ""));
        case Kind::Scan:
        case Kind::ScanWithPageNumber: {
            // The stream holds a single byte, so the size of the image comes from the dictionary
            // alone: 2480 by 3508 here, against 100 by 100 for the small image.
            const int scan = pdf.add_stream("/Type /XObject /Subtype /Image /Width 2480 /Height 3508 /ColorSpace "
                                            "/DeviceGray /BitsPerComponent 1", "x");
            const std::string content = kind == Kind::Scan ? "q /Im0 Do Q" : "q /Im0 Do Q BT (1) Tj (2) Tj (3) Tj ET";
            return PdfBuilder::page(pdf.add_stream("", content), "/XObject << /Im0 " + ref(scan) + " >>");
        }
        case Kind::SmallImage: {
            const int icon = pdf.add_stream("/Type /XObject /Subtype /Image /Width 100 /Height 100 /ColorSpace "
                                            "/DeviceGray /BitsPerComponent 8", "x");
            return PdfBuilder::page(pdf.add_stream("", "q /Im0 Do Q"), "/XObject << /Im0 " + ref(icon) + " >>");
        }
        case Kind::Type3Text: {
            // The font has neither ToUnicode nor glyph names, so its character codes cannot be
            // turned into text even though the page has plenty of text operators.
            const int font = pdf.add("<< /Type /Font /Subtype /Type3 >>");
            return PdfBuilder::page(pdf.add_stream("", "BT /T3 9 Tf " + text + "ET"), "/Font << /T3 " + ref(font) + " >>");
        }
        case Kind::Type3NamedText: {
            // No ToUnicode, but glyph names that decode ("a72" is code 72, "H").
            const int font = pdf.add(
                "<< /Type /Font /Subtype /Type3 /Encoding << /Differences [72 /a72 101 /a101 108 /a108] >> >>");
            return PdfBuilder::page(pdf.add_stream("", "BT /T3 9 Tf " + text + "ET"), "/Font << /T3 " + ref(font) + " >>");
        }
    }
    return {};
}

// The order of the kinds gives the page numbers, counted from 1, which is how the expected OCR
// lists are written.
DocumentClassification classify(const std::vector<Kind>& kinds, ClassificationOptions options = {}) {
    PdfBuilder pdf;
    std::vector<std::string> bodies;
    for (Kind kind : kinds) bodies.push_back(page_of(pdf, kind));
    pdf.add_page_tree(bodies);
    auto doc = Document::load(pdf.build());
    EXPECT_TRUE(doc);
    return classify_document(*doc, options);
}

ClassificationOptions with_selection(PageSelection selection) {
    ClassificationOptions options;
    options.page_selection = std::move(selection);
    return options;
}

ClassificationOptions with_threshold(float threshold) {
    ClassificationOptions options;
    options.text_ratio_threshold = threshold;
    return options;
}

TEST(PdfClassify, DecisionRules) {
    struct Case {
        std::string name;
        std::vector<Kind> kinds;
        ClassificationOptions options;
        C classification;
        float confidence;
        std::vector<std::uint32_t> ocr;
    };
    using K = Kind;
    // Three text pages of five give a confidence of 3 / 5 = 0.6. Two of five with the rest blank
    // is still text, at 0.5. Blank pages are listed for OCR when the whole document is blank, but
    // not beside text pages. With no pages the text ratio is 0, which reaches a threshold of 0 and
    // so counts as text with no confidence. The last case selects all pages, so that no early stop
    // can hide the image on page 4.
    const std::vector<Case> cases = {
        {"EmptyPageList", {}, {}, C::Scanned, 0.9f, {}},
        {"EmptyPageListWithoutThreshold", {}, with_threshold(0.0f), C::TextBased, 0.0f, {}},
        {"OneTextPage", {K::Text}, {}, C::TextBased, 1.0f, {}},
        {"ThreeOfFiveAtThreshold", {K::Text, K::Blank, K::Text, K::Blank, K::Text}, {}, C::TextBased, 0.6f, {}},
        {"TwoOfFiveBlankIsTextAtHalf", {K::Text, K::Blank, K::Text, K::Blank, K::Blank}, {}, C::TextBased, 0.5f, {}},
        {"AllBlankIsScanned", {K::Blank, K::Blank}, {}, C::Scanned, 0.9f, pages({1, 2})},
        {"FullPageScans", {K::Scan, K::Scan, K::Scan}, {}, C::Scanned, 0.95f, pages({1, 2, 3})},
        {"ScansWithPageNumbers", {K::ScanWithPageNumber, K::ScanWithPageNumber}, {}, C::ImageBased, 0.8f,
         pages({1, 2})},
        {"TwoTextOneScan", {K::Text, K::Text, K::Scan}, {}, C::Mixed, 0.7f, pages({3})},
        {"TextAndImagesBelowThreshold",
         {K::Text, K::Blank, K::Blank, K::SmallImage},
         with_selection(PageSelection::all()),
         C::Mixed,
         0.7f,
         pages({4})},
    };
    for (const Case& c : cases) {
        const DocumentClassification result = classify(c.kinds, c.options);
        EXPECT_EQ(result.classification, c.classification) << c.name;
        EXPECT_FLOAT_EQ(result.confidence, c.confidence) << c.name;
        EXPECT_EQ(result.pages_needing_ocr, c.ocr) << c.name;
    }
}

TEST(PdfClassify, UnsampledType3PageNeedsOcr) {
    std::vector<Kind> kinds(20, Kind::Text);
    kinds[3] = Kind::Type3Text;  // page 4, outside the sample 1, 3, 5, ..., 13, 20
    // The eight sampled pages are all text, so class and confidence are those of a pure text
    // document. Page 4 must still be listed, which means the search for undecodable fonts has to
    // reach pages outside the sample.
    const DocumentClassification result = classify(kinds, with_selection(PageSelection::sample(8)));
    EXPECT_EQ(result.classification, C::TextBased);
    EXPECT_FLOAT_EQ(result.confidence, 1.0f);
    EXPECT_EQ(result.pages_needing_ocr, pages({4}));
}

TEST(PdfClassify, Type3FontWhoseNamesDecodeIsText) {
    std::vector<Kind> kinds(3, Kind::Text);
    // Differs from the case above in the font's glyph names: because they decode, the page counts
    // as text and needs no OCR.
    kinds[1] = Kind::Type3NamedText;
    const DocumentClassification result = classify(kinds);
    EXPECT_EQ(result.classification, C::TextBased);
    EXPECT_TRUE(result.pages_needing_ocr.empty());
}

// 1,000 pages share one content stream that inflates to 2 GiB. The
// classification finishes with the stream's stored bytes scanned instead,
// and the process never holds much more than the per-stream cap. It runs in a
// child process so that its peak memory is its own.
TEST(PdfClassify, SharedGigabyteStreamStaysBounded) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child must leave through _exit on every path. Returning would carry on with the
    // remaining tests in a second process, and a normal exit could flush output buffers copied
    // from the parent. Code 2 means the document did not load as 1,000 pages, 3 a wrong
    // classification.
    if (child == 0) {
        PdfBuilder pdf;
        // The 64-bit type is needed because 2 shifted left by 30 is 2,147,483,648, one more than a
        // 32-bit int can hold.
        const std::string packed = testing::flate_zeros(std::uint64_t{2} << 30);
        const int bomb = pdf.add("<< /Length " + std::to_string(packed.size()) + " /Filter /FlateDecode >>\nstream\n" +
                                 packed + "\nendstream");
        std::vector<std::string> bodies(1000, PdfBuilder::page(bomb));
        pdf.add_page_tree(bodies);
        auto doc = Document::load(pdf.build());
        if (!doc || doc->page_count() != 1000) _exit(2);
        const DocumentClassification result = classify_document(*doc, {});
        const bool expected = result.classification == C::Scanned && result.pages_needing_ocr.size() == 1000;
        _exit(expected ? 0 : 3);
    }
    int status = 0;
    rusage usage{};
    // wait4 reports the resource use of this one child, where getrusage would combine all children
    // waited for.
    ASSERT_EQ(wait4(child, &status, 0, &usage), child);
    // The exit code has a meaning only after a normal exit, so a child killed by a signal, for
    // example for lack of memory, fails here first.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const long peak_mib = usage.ru_maxrss / 1024;  // kilobytes on Linux
    // The limit lies well under the 2,048 MiB of the inflated stream, so holding it whole even
    // once would fail.
    EXPECT_LT(peak_mib, 768) << "peak resident memory " << peak_mib << " MiB";
    RecordProperty("peak_mib", static_cast<int>(peak_mib));
}

}  // namespace
}  // namespace folioscope
