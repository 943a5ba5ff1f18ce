// The page and form interpreters on small PDFs built for each case.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "pdf_support/pdf_builder.hpp"
#include "pdf/content/page_interpreter.hpp"

namespace folioscope {
namespace {

using testing::PdfBuilder;
using testing::ref;

// A simple font with widths: every code 500 units, the space 250 (so a word
// space is 100 units of a "TJ" gap), no ToUnicode.
std::string widths_font() {
    std::string widths;
    for (int code = 32; code <= 126; ++code) widths += code == 32 ? "250 " : "500 ";
    return "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding /FirstChar 32 "
           "/LastChar 126 /Widths [" + widths + "] >>";
}

struct PageFixture {
    std::string bytes;
};

// One page with font F1 (with widths) and F2 (a Type1 font without widths),
// the given content and extra resource entries built by `extra`.
std::string one_page(const std::string& content, const std::string& extra_resources = "",
                     PdfBuilder* builder = nullptr) {
    PdfBuilder local;
    PdfBuilder& pdf = builder != nullptr ? *builder : local;
    const int f1 = pdf.add(widths_font());
    const int f2 = pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>");
    const int stream = pdf.add_stream("", content);
    pdf.add_page_tree({PdfBuilder::page(stream, "/Font << /F1 " + ref(f1) + " /F2 " + ref(f2) + " >> " +
                                                    extra_resources)});
    return pdf.build();
}

struct Walked {
    std::vector<TextItem> runs;
    PageRuns page;
};

PageRuns walk(const std::string& bytes, bool include_invisible = false) {
    auto document = Document::load(bytes);
    EXPECT_TRUE(document);
    FontDecoderTable table;
    FormCache forms;
    FontCache fonts;
    auto runs = walk_page_content(*document, *document->pages().at(0).reference_id(), 1, table, include_invisible,
                                  std::nullopt, forms, fonts);
    EXPECT_TRUE(runs) << (runs ? "" : runs.error().message);
    return runs ? std::move(*runs) : PageRuns{};
}

std::string texts(const std::vector<TextItem>& runs) {
    std::string out;
    for (const TextItem& run : runs) out += (out.empty() ? "" : "|") + run.text;
    return out;
}

TEST(PageInterpreter, ShowsStringAtTextPosition) {
    const PageRuns page = walk(one_page("BT /F1 10 Tf 72 700 Td (Hi) Tj ET"));
    ASSERT_EQ(page.runs.size(), 1U);
    const TextItem& run = page.runs[0];
    EXPECT_EQ(run.text, "Hi");
    EXPECT_FLOAT_EQ(run.x, 72);
    EXPECT_FLOAT_EQ(run.y, 700);
    EXPECT_FLOAT_EQ(run.width, 10);  // two codes of 500 units at size 10
    EXPECT_FLOAT_EQ(run.font_size, 10);
    EXPECT_EQ(run.font, "F1");
    EXPECT_TRUE(run.bold);
}

TEST(PageInterpreter, OperatorCases) {
    struct Case {
        const char* name;
        const char* content;
        bool include_invisible;
        const char* texts;
        std::vector<std::pair<float, float>> origins;
    } cases[] = {
        {"Tj outside a text object", "/F1 10 Tf (Hi) Tj", false, "", {}},
        {"quote outside a text object", "/F1 10 Tf 20 TL (Hi) '", false, "Hi", {{0, -20}}},
        {"invisible text", "BT 3 Tr /F1 10 Tf (Hi) Tj ET BT /F1 10 Tf 0 50 Td (Yo) Tj ET", false, "Yo", {{0, 50}}},
        {"invisible text kept", "BT 3 Tr /F1 10 Tf (Hi) Tj ET", true, "Hi", {{0, 0}}},
        {"next line from the font size", "BT /F1 10 Tf 0 100 Td T* (A) Tj ET", false, "A", {{0, 88}}},
        {"next line from TD", "BT /F1 10 Tf 0 100 TD 0 -14 TD T* (A) Tj ET", false, "A", {{0, 72}}},
        {"q and Q restore cm and Tc, not Tf",
         "q 2 0 0 2 0 0 cm 5 Tc /F1 20 Tf Q BT (AB) Tj ET", false, "AB", {{0, 0}}},
        {"font without widths does not advance", "BT /F2 10 Tf (A) Tj (B) Tj ET", false, "A|B", {{0, 0}, {0, 0}}},
        {"quote does not advance", "BT /F1 10 Tf 0 100 Td (A) ' (B) Tj ET", false, "A|B", {{0, 88}, {0, 88}}},
        {"TJ gap adds a space", "BT /F1 10 Tf [(Hello) -300 (World)] TJ ET", false, "Hello World", {{0, 0}}},
        {"TJ wide gap splits", "BT /F1 10 Tf [(Hello) -5000 (World)] TJ ET", false, "Hello|World",
         {{0, 0}, {75, 0}}},
        {"TJ gap after capitals", "BT /F1 10 Tf [(AB) -150 (C)] TJ ET", false, "ABC", {{0, 0}}},
        {"TJ gap after small letters", "BT /F1 10 Tf [(ab) -150 (c)] TJ ET", false, "ab c", {{0, 0}}},
        {"TJ leading gap places the text after it", "BT /F1 10 Tf [-5000 (abc)] TJ ET", false, "abc", {{50, 0}}},
        {"TJ empty string then a gap", "BT /F1 10 Tf 7 0 Td [() -332 (41)] TJ ET", false, "41", {{10.32F, 0}}},
        {"TJ of a blank piece", "BT /F1 10 Tf [( ) -5000 (abc)] TJ ET", false, " |abc", {{0, 0}, {52.5F, 0}}},
        {"TJ of numbers only advances", "BT /F1 10 Tf [-1000] TJ (A) Tj ET", false, "A", {{10, 0}}},
        {"wide character spacing sets characters apart", "BT /F1 10 Tf 5 Tc (00) Tj 4 Tc (12) Tj ET", false,
         "0 0|12", {{0, 0}, {20, 0}}},
        {"Tf with a name as size keeps the size", "BT /F1 10 Tf /F2 /X Tf (A) Tj ET", false, "A", {{0, 0}}},
    };
    for (const Case& c : cases) {
        const PageRuns page = walk(one_page(c.content), c.include_invisible);
        EXPECT_EQ(texts(page.runs), c.texts) << c.name;
        ASSERT_EQ(page.runs.size(), c.origins.size()) << c.name;
        for (std::size_t i = 0; i < c.origins.size(); ++i) {
            EXPECT_FLOAT_EQ(page.runs[i].x, c.origins[i].first) << c.name << " run " << i;
            EXPECT_FLOAT_EQ(page.runs[i].y, c.origins[i].second) << c.name << " run " << i;
        }
    }
}

TEST(PageInterpreter, MarkedContentAndActualText) {
    const PageRuns page = walk(one_page(
        "BT /F1 10 Tf 10 20 Td /Span << /ActualText (fi) >> BDC (xx) Tj EMC (after) Tj "
        "/P << /MCID 3 >> BDC (in) Tj EMC (out) Tj /P /Props BDC (named) Tj EMC ET"));
    ASSERT_EQ(texts(page.runs), "fi|after|in|out|named");
    EXPECT_FLOAT_EQ(page.runs[0].x, 10);
    EXPECT_FLOAT_EQ(page.runs[0].width, 10);  // the span's advance, scaled once
    EXPECT_FLOAT_EQ(page.runs[1].x, 20);
    EXPECT_EQ(page.runs[2].mcid, 3);
    EXPECT_FALSE(page.runs[3].mcid);
    EXPECT_FALSE(page.runs[4].mcid);
}

TEST(PageInterpreter, ActualTextWidthIsScaledOnce) {
    // A text matrix scaled by 2: the span's advance is already in user
    // space and must not be scaled by the text matrix a second time.
    const PageRuns page = walk(one_page("BT /F1 10 Tf 2 0 0 2 0 0 Tm /Span << /ActualText (fi) >> BDC (xx) Tj EMC ET"));
    ASSERT_EQ(page.runs.size(), 1U);
    EXPECT_FLOAT_EQ(page.runs[0].width, 20);
}

TEST(PageInterpreter, NestedActualTextSpans) {
    const PageRuns inner_only = walk(one_page(
        "BT /F1 10 Tf /Span << /ActualText (outer) >> BDC /Span << /ActualText (inner) >> BDC (x) Tj EMC EMC ET"));
    EXPECT_EQ(texts(inner_only.runs), "inner");
    const PageRuns both = walk(one_page(
        "BT /F1 10 Tf /Span << /ActualText (outer) >> BDC /Span << /ActualText (inner) >> BDC (x) Tj EMC (y) Tj EMC "
        "ET"));
    EXPECT_EQ(texts(both.runs), "inner|outer");
}

TEST(PageInterpreter, RotatedTextKeepsItsWidth) {
    const PageRuns page = walk(one_page("BT /F1 10 Tf 0 1 -1 0 100 200 Tm (AB) Tj [(C) -5000 (D)] TJ ET"));
    ASSERT_EQ(page.runs.size(), 3U);
    EXPECT_FLOAT_EQ(page.runs[0].width, 10);
    EXPECT_FLOAT_EQ(page.runs[1].width, 5);
    EXPECT_FLOAT_EQ(page.runs[1].y, 210);
    EXPECT_FLOAT_EQ(page.runs[2].y, 265);
}

TEST(PageInterpreter, RotatedPageIsTurned) {
    auto document = Document::load(one_page("BT /F1 10 Tf 0 1 -1 0 100 200 Tm (A) Tj 0 1 -1 0 100 300 Tm (B) Tj ET"));
    ASSERT_TRUE(document);
    FormCache forms;
    FontCache fonts;
    auto content = interpret_page_content(*document, *document->pages().at(0).reference_id(), 1, FontDecoderTable{},
                                          false, std::nullopt, forms, fonts);
    ASSERT_TRUE(content);
    EXPECT_TRUE(content->rotated);
    ASSERT_FALSE(content->items.empty());
    EXPECT_FLOAT_EQ(content->items[0].x, 200);
    EXPECT_FLOAT_EQ(content->items[0].y, -100);
}

TEST(PageInterpreter, OperationLimit) {
    auto content_with = [](std::size_t operations) {
        std::string content = "BT /F1 10 Tf (A) Tj ET";  // 4 operations
        content.reserve(operations * 2 + 32);
        for (std::size_t i = 4; i < operations; ++i) content += " n";
        return content;
    };
    EXPECT_EQ(walk(one_page(content_with(1'000'000))).runs.size(), 1U);
    EXPECT_TRUE(walk(one_page(content_with(1'000'001))).runs.empty());
}

TEST(PageInterpreter, DamagedContentKeepsWhatWasReadAndFlagsThePage) {
    auto document = Document::load(one_page("BT /F1 10 Tf 72 700 Td (Hi) Tj (unterminated Tj ET"));
    ASSERT_TRUE(document);
    FormCache forms;
    FontCache fonts;
    auto content = interpret_page_content(*document, *document->pages().at(0).reference_id(), 1, FontDecoderTable{},
                                          false, std::nullopt, forms, fonts);
    ASSERT_TRUE(content);
    EXPECT_EQ(content->content_fault, "unterminated string at content byte 31");
    ASSERT_EQ(content->items.size(), 1U);
    EXPECT_EQ(content->items[0].text, "Hi");
}

// A page painting form /X0 (object `form`) with the given content.
std::string page_with_form(const std::string& page_content, const std::string& form_content,
                           const std::string& form_entries = "", bool self_painting = false) {
    PdfBuilder pdf;
    const int font = pdf.add(widths_font());
    const int form = pdf.reserve();
    std::string resources = "/Resources << /Font << /F1 " + ref(font) + " >>";
    if (self_painting) resources += " /XObject << /X0 " + ref(form) + " >>";
    resources += " >>";
    pdf.set(form, PdfBuilder::stream_body("/Type /XObject /Subtype /Form /BBox [0 0 100 100] " + form_entries + " " +
                                              resources,
                                          form_content));
    const int stream = pdf.add_stream("", page_content);
    pdf.add_page_tree({PdfBuilder::page(stream, "/XObject << /X0 " + ref(form) + " >>")});
    return pdf.build();
}

TEST(FormXObjects, TextAtCtmTimesFormMatrix) {
    const PageRuns page = walk(page_with_form("BT 1 0 0 1 500 500 Tm q 1 0 0 1 100 200 cm /X0 Do Q ET",
                                              "BT /F1 10 Tf 5 6 Td (Hi) Tj ET", "/Matrix [2 0 0 2 10 20]"));
    ASSERT_EQ(page.runs.size(), 1U);
    EXPECT_EQ(page.runs[0].text, "Hi");
    // The page's text matrix does not reach into the form.
    EXPECT_FLOAT_EQ(page.runs[0].x, 2 * 5 + 10 + 100);
    EXPECT_FLOAT_EQ(page.runs[0].y, 2 * 6 + 20 + 200);
    EXPECT_FLOAT_EQ(page.runs[0].font_size, 20);
    EXPECT_FLOAT_EQ(page.runs[0].width, 20);
}

TEST(FormXObjects, FormOperatorCases) {
    struct Case {
        const char* name;
        const char* content;
        const char* texts;
        std::vector<float> xs;
    } cases[] = {
        {"white text is dropped but advances", "BT /F1 10 Tf 1 1 1 rg (AB) Tj 0.5 g (C) Tj ET", "C", {10}},
        {"white by k, visible by sc with one number", "BT /F1 10 Tf 0 0 0 0 k (A) Tj 1 sc (B) Tj ET", "B", {5}},
        {"white by sc, visible by scn with a pattern", "BT /F1 10 Tf 0 0 0 0 sc (A) Tj /P0 scn (B) Tj ET", "B", {5}},
        {"Td starts from the current position", "BT /F1 10 Tf (A) Tj 0 -12 Td (B) Tj ET", "A|B", {0, 5}},
        {"Tj outside a text object", "/F1 10 Tf (A) Tj BT (B) Tj ET", "B", {0}},
        {"TJ gap adds a space", "BT /F1 10 Tf [(Hello) -300 (World)] TJ ET", "Hello World", {0}},
        {"TJ wide gap splits", "BT /F1 10 Tf [(Hello) -5000 (World)] TJ ET", "Hello|World", {0, 75}},
        {"TJ of numbers only advances", "BT /F1 10 Tf [-1000] TJ (A) Tj ET", "A", {10}},
        {"rendering mode is ignored", "BT 3 Tr /F1 10 Tf (A) Tj ET", "A", {0}},
    };
    for (const Case& c : cases) {
        const PageRuns page = walk(page_with_form("/X0 Do", c.content));
        EXPECT_EQ(texts(page.runs), c.texts) << c.name;
        ASSERT_EQ(page.runs.size(), c.xs.size()) << c.name;
        for (std::size_t i = 0; i < c.xs.size(); ++i) EXPECT_FLOAT_EQ(page.runs[i].x, c.xs[i]) << c.name;
    }
}

TEST(FormXObjects, SelfPaintingFormStopsAtTheDepthLimit) {
    const PageRuns page = walk(page_with_form("/X0 Do", "BT /F1 10 Tf (A) Tj ET /X0 Do", "", true));
    EXPECT_EQ(texts(page.runs), "A|A|A|A|A|A");  // depths 0 to 5
}

TEST(FormXObjects, ChainOfSevenFormsLosesTheSeventh) {
    PdfBuilder pdf;
    const int font = pdf.add(widths_font());
    std::vector<int> forms(7);
    for (int& form : forms) form = pdf.reserve();
    for (std::size_t i = 0; i < forms.size(); ++i) {
        std::string resources = "/Resources << /Font << /F1 " + ref(font) + " >>";
        std::string content = "BT /F1 10 Tf (" + std::to_string(i + 1) + ") Tj ET";
        if (i + 1 < forms.size()) {
            resources += " /XObject << /X0 " + ref(forms[i + 1]) + " >>";
            content += " /X0 Do";
        }
        pdf.set(forms[i], PdfBuilder::stream_body("/Subtype /Form " + resources + " >>", content));
    }
    const int stream = pdf.add_stream("", "/X0 Do");
    pdf.add_page_tree({PdfBuilder::page(stream, "/XObject << /X0 " + ref(forms[0]) + " >>")});
    EXPECT_EQ(texts(walk(pdf.build()).runs), "1|2|3|4|5|6");
}

TEST(FormXObjects, FontsComeFromTheFormsOwnResources) {
    // Without its own resources the form's text is still shown, unmeasured.
    PdfBuilder pdf;
    const int form = pdf.add_stream("/Subtype /Form", "BT /F1 10 Tf (AB) Tj ET");
    const PageRuns page = walk(one_page("/X0 Do", "/XObject << /X0 " + ref(form) + " >>", &pdf));
    ASSERT_EQ(texts(page.runs), "AB");
    EXPECT_FLOAT_EQ(page.runs[0].width, 0);
}

TEST(FormXObjects, FormPaintedManyTimesIsBounded) {
    std::string content;
    content.reserve(8 * 999'990);
    for (int i = 0; i < 999'990; ++i) content += "/X0 Do\n";
    const PageRuns page = walk(page_with_form(content, "BT /F1 10 Tf (A) Tj ET"));
    // Each painting walks four operations and costs one more: the page's
    // form budget ends the paintings long before the millionth.
    EXPECT_EQ(page.runs.size(), form_operations_per_page / 5);
}

}  // namespace
}  // namespace folioscope
