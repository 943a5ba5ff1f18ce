// The page and form interpreters on small PDFs built for each case.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "pdf_support/pdf_builder.hpp"
#include "content/page_interpreter.hpp"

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

// One page with font F1 (with widths) and F2 (a Type1 font without widths
// that names no standard font),
// the given content and extra resource entries built by `extra`.
std::string one_page(const std::string& content, const std::string& extra_resources = "",
                     PdfBuilder* builder = nullptr) {
    // A caller that has already added objects, such as a form, passes its own builder, so that
    // references in the extra resources point into the same file. Without one, the local builder
    // makes a file of its own.
    PdfBuilder local;
    PdfBuilder& pdf = builder != nullptr ? *builder : local;
    const int f1 = pdf.add(widths_font());
    const int f2 = pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /PlainFace >>");
    const int stream = pdf.add_stream("", content);
    pdf.add_page_tree({PdfBuilder::page(stream, "/Font << /F1 " + ref(f1) + " /F2 " + ref(f2) + " >> " +
                                                    extra_resources)});
    return pdf.build();
}

struct Walked {
    std::vector<TextItem> runs;
    PageRuns page;
};

// Walks the first page with new form and font caches, so nothing carries over between calls. An
// interpreter error is recorded as a test failure with its message and gives empty runs.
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

// Joins the texts with "|" so that one comparison shows both the words and where the runs part. A
// first run with empty text would leave no bar; the operator tables also compare the number of
// runs.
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
    // The font has no descriptor, so the weight can come only from the /BaseFont name.
    EXPECT_TRUE(run.bold);
}

// At size 10 a letter advances 5 and a space 2.5. The double quote sets word spacing 3 and
// character spacing 2, so "A B" takes (5 + 2) + (2.5 + 2 + 3) + (5 + 2) = 21.5, where "C" starts.
// A TJ number moves by minus itself times size over 1000: -5000 is 50, which after "Hello" (25)
// puts "World" at 75. TD also sets the leading to minus its y: after 100 and -14 the line is at 86
// with leading 14, and T* goes to 72.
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
        {"next line without a leading stays on the line", "BT /F1 10 Tf 0 100 Td T* (A) Tj ET", false, "A", {{0, 100}}},
        {"next line from TD", "BT /F1 10 Tf 0 100 TD 0 -14 TD T* (A) Tj ET", false, "A", {{0, 72}}},
        {"q and Q restore cm, Tc and Tf",
         "q 2 0 0 2 0 0 cm 5 Tc /F1 20 Tf Q BT (AB) Tj ET", false, "AB", {{0, 0}}},
        {"font without widths does not advance", "BT /F2 10 Tf (A) Tj (B) Tj ET", false, "A|B", {{0, 0}, {0, 0}}},
        {"quote advances like Tj", "BT /F1 10 Tf 0 100 Td (A) ' (B) Tj ET", false, "A|B", {{0, 100}, {5, 100}}},
        {"double quote sets the spacings and shows", "BT /F1 10 Tf 20 TL 0 100 Td 3 2 (A B) \" (C) Tj ET", false,
         "A B|C", {{0, 80}, {21.5F, 80}}},
        {"Q restores the font chosen before q", "BT /F1 10 Tf q /F2 20 Tf Q (A) Tj (B) Tj ET", false, "A|B",
         {{0, 0}, {5, 0}}},
        {"Tz scales widths and advances", "BT /F1 10 Tf 50 Tz (AB) Tj [(C) -300 (D)] TJ ET", false, "AB|C D",
         {{0, 0}, {5, 0}}},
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
    // Two pairs of cases lie on either side of a threshold. The same gap of 150 parts "ab" from
    // "c" but not "AB" from "C", so the letters before the gap matter. Character spacing of 5 at
    // size 10 puts a space between the zeros, while 4 leaves "12" whole; "12" starts at 20 because
    // both zeros advance 5 + 5.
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
    // "out" has no MCID because the EMC before it closed the sequence with MCID 3. "named" has
    // none because /Props names a property list that the page's resources do not hold.
    EXPECT_FALSE(page.runs[3].mcid);
    EXPECT_FALSE(page.runs[4].mcid);
}

TEST(PageInterpreter, ActualTextWidthIsScaledOnce) {
    // A text matrix scaled by 2: the span's advance is already in user
    // space and must not be scaled by the text matrix a second time.
    const PageRuns page = walk(one_page("BT /F1 10 Tf 2 0 0 2 0 0 Tm /Span << /ActualText (fi) >> BDC (xx) Tj EMC ET"));
    ASSERT_EQ(page.runs.size(), 1U);
    // Two codes of 5 make 10, doubled by the matrix to 20; scaling twice would give 40.
    EXPECT_FLOAT_EQ(page.runs[0].width, 20);
}

// An outer span that shows nothing of its own gives no run. Once "y" is shown directly in it, its
// replacement text appears too, after that of the inner span, whose EMC comes first.
TEST(PageInterpreter, NestedActualTextSpans) {
    const PageRuns inner_only = walk(one_page(
        "BT /F1 10 Tf /Span << /ActualText (outer) >> BDC /Span << /ActualText (inner) >> BDC (x) Tj EMC EMC ET"));
    EXPECT_EQ(texts(inner_only.runs), "inner");
    const PageRuns both = walk(one_page(
        "BT /F1 10 Tf /Span << /ActualText (outer) >> BDC /Span << /ActualText (inner) >> BDC (x) Tj EMC (y) Tj EMC "
        "ET"));
    EXPECT_EQ(texts(both.runs), "inner|outer");
}

// The matrix turns the baseline up the page, so advances add to y and x stays at 100. "AB" starts
// at 200 and takes 10, which puts "C" at 210; "C" takes 5 and the gap 50, which puts "D" at 265.
// Widths are lengths along the baseline.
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
    // A point (x, y) becomes (y, -x), which lays the upright baseline level: (100, 200) turns into
    // (200, -100).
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
    // One operation past the limit drops all runs of the page, the "A" read at the start included,
    // yet the walk still returns a result and no error.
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
    // Byte 31 is the offset, counted from zero, of the opening parenthesis. With no closing one
    // the string takes in the rest, so the Tj and ET after it are not read as operators. The fault
    // comes beside the items, not as a failed result.
    EXPECT_EQ(content->content_fault, "unterminated string at content byte 31");
    ASSERT_EQ(content->items.size(), 1U);
    EXPECT_EQ(content->items[0].text, "Hi");
}

// A page painting form /X0 (object `form`) with the given content.
std::string page_with_form(const std::string& page_content, const std::string& form_content,
                           const std::string& form_entries = "", bool self_painting = false) {
    PdfBuilder pdf;
    const int font = pdf.add(widths_font());
    // The number is reserved before the body exists, because a self-painting form refers to it in
    // its own resources. The page itself gets no /Font entry; F1 is known only inside the form.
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
    // The form matrix applies first, then the CTM at the Do: (5, 6) becomes (20, 32) and then
    // (120, 232). The other order would give x = 2 * (5 + 100) + 10 = 220.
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

// The page only paints the form, so the x values are the form's own. With spacing 2, "AB" takes 2
// * (5 + 2) = 14 and "C" starts there: Q brings back the spacing but not the text position. In the
// cm case the two names take the identity's value 1 in their places while 30 still counts, so x is
// 30 + 10 = 40. Td counts from the start of the line, so "B" is at 0, not at 5 where "A" ended.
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
        {"Td starts from the line matrix", "BT /F1 10 Tf (A) Tj 0 -12 Td (B) Tj ET", "A|B", {0, 0}},
        {"quote and next line", "BT /F1 10 Tf 12 TL (A) ' T* (B) Tj ET", "A|B", {0, 0}},
        {"character spacing and Q", "BT /F1 10 Tf q 2 Tc (AB) Tj Q (C) Tj ET", "AB|C", {0, 14}},
        {"ActualText replaces the shown text", "BT /F1 10 Tf /Span << /ActualText (fi) >> BDC (xx) Tj EMC ET", "fi",
         {0}},
        {"non-numeric cm operand reads as the identity", "/X 0 0 /X 30 0 cm BT /F1 10 Tf 10 0 Td (A) Tj ET", "A", {40}},
        {"Tj outside a text object", "/F1 10 Tf (A) Tj BT (B) Tj ET", "B", {0}},
        {"TJ gap adds a space", "BT /F1 10 Tf [(Hello) -300 (World)] TJ ET", "Hello World", {0}},
        {"TJ wide gap splits", "BT /F1 10 Tf [(Hello) -5000 (World)] TJ ET", "Hello|World", {0, 75}},
        {"TJ of numbers only advances", "BT /F1 10 Tf [-1000] TJ (A) Tj ET", "A", {10}},
        {"rendering mode 3 hides text", "BT 3 Tr /F1 10 Tf (A) Tj ET", "", {}},
    };
    for (const Case& c : cases) {
        const PageRuns page = walk(page_with_form("/X0 Do", c.content));
        EXPECT_EQ(texts(page.runs), c.texts) << c.name;
        ASSERT_EQ(page.runs.size(), c.xs.size()) << c.name;
        for (std::size_t i = 0; i < c.xs.size(); ++i) EXPECT_FLOAT_EQ(page.runs[i].x, c.xs[i]) << c.name;
    }
}

// The form's resources name the form itself, so its inner Do reaches an object still being painted
// and is passed over. Once a painting has ended, the form is off the chain and may be painted
// again.
TEST(FormXObjects, FormOnThePaintingChainIsNotPaintedAgain) {
    const PageRuns self = walk(page_with_form("/X0 Do", "BT /F1 10 Tf (A) Tj ET /X0 Do", "", true));
    EXPECT_EQ(texts(self.runs), "A");
    // Painted twice side by side, a form shows twice.
    const PageRuns twice = walk(page_with_form("/X0 Do q 1 0 0 1 50 0 cm /X0 Do Q", "BT /F1 10 Tf (A) Tj ET"));
    EXPECT_EQ(texts(twice.runs), "A|A");
    ASSERT_EQ(twice.runs.size(), 2U);
    EXPECT_FLOAT_EQ(twice.runs[1].x, 50);
}

TEST(FormXObjects, GraphicsStateReachesIntoTheForm) {
    // The font, size and CTM at the "Do" hold in the form until it sets its own.
    // The page has no fonts: its F1 is unmeasured, the form's F1 is measured.
    const PageRuns page = walk(page_with_form("BT /F1 20 Tf ET /X0 Do", "BT (A) Tj /F1 10 Tf (B) Tj ET"));
    ASSERT_EQ(texts(page.runs), "A|B");
    EXPECT_FLOAT_EQ(page.runs[0].font_size, 20);
    // Tf looks the name up in the resources of the stream it stands in, so "A" keeps the page's
    // unmeasured F1 although the form has a measured font of that name.
    EXPECT_FLOAT_EQ(page.runs[0].width, 0);
    EXPECT_FLOAT_EQ(page.runs[1].width, 5);
}

TEST(FormXObjects, PathsInFormsReachThePathCollector) {
    const PageRuns page = walk(page_with_form("q 1 0 0 1 100 200 cm /X0 Do Q", "10 20 30 40 re S", "/Matrix [2 0 0 2 0 0]"));
    ASSERT_EQ(page.rects.size(), 1U);
    // The rectangle doubles to 20 40 60 80 under the form matrix, and the page's cm then shifts
    // its corner by (100, 200) without touching the size.
    EXPECT_FLOAT_EQ(page.rects[0].x, 120);
    EXPECT_FLOAT_EQ(page.rects[0].y, 240);
    EXPECT_FLOAT_EQ(page.rects[0].width, 60);
    EXPECT_FLOAT_EQ(page.rects[0].height, 80);
}

TEST(FormXObjects, WholePageInOneFormKeepsItsWords) {
    // A generator that draws the whole page inside one form, word by word
    // with "Td" from the line start: words must not interleave.
    const PageRuns page = walk(page_with_form(
        "/X0 Do", "BT /F1 10 Tf 72 700 Td (QA) Tj 15 0 Td (Test) Tj 25 0 Td (Document) Tj ET"));
    ASSERT_EQ(texts(page.runs), "QA|Test|Document");
    // Td counts from the start of the previous word, not its end: 72 + 15 = 87 and 87 + 25 = 112.
    // "QA" takes 10 and ends at 82, which leaves a gap of 5.
    EXPECT_FLOAT_EQ(page.runs[1].x, 87);
    EXPECT_FLOAT_EQ(page.runs[2].x, 112);
}

TEST(FormXObjects, ChainOfSevenFormsLosesTheSeventh) {
    PdfBuilder pdf;
    const int font = pdf.add(widths_font());
    std::vector<int> forms(7);
    for (int& form : forms) form = pdf.reserve();
    for (std::size_t i = 0; i < forms.size(); ++i) {
        std::string resources = "/Resources << /Font << /F1 " + ref(font) + " >>";
        // Each form shows its number before painting the next, so the text tells how deep the
        // chain was followed. Six nested forms are painted; the seventh is dropped without an
        // error.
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
    // The page's F1 has widths that would make this 10; a form without resources does not borrow
    // them.
    EXPECT_FLOAT_EQ(page.runs[0].width, 0);
}

TEST(PageInterpreter, StandardFontsWithoutWidthsAreMeasured) {
    // "WAVE" in Helvetica at 12 points is 35.34 points wide; aliases read
    // the metrics of the font they stand for.
    struct Case {
        const char* base_font;
        const char* encoding;
        float width;
    } cases[] = {
        {"Helvetica", "", 35.34F},
        {"Arial,Bold", "/Encoding /WinAnsiEncoding", 12.0F * (944 + 722 + 667 + 667) / 1000},
        {"TimesNewRomanPSMT", "", 12.0F * (944 + 722 + 722 + 611) / 1000},
        {"CourierNew-BoldItalic", "", 12.0F * 4 * 600 / 1000},
        {"ArialNarrow", "", 0.0F},
    };
    for (const Case& c : cases) {
        PdfBuilder pdf;
        const int font = pdf.add(std::string("<< /Type /Font /Subtype /TrueType /BaseFont /") + c.base_font + " " +
                                 c.encoding + " >>");
        // The second string makes the advance visible: "FORM" must start where "WAVE" ends, at 10
        // + 35.34 for Helvetica. ArialNarrow gets no standard metrics, so its width is 0 and both
        // strings start at 10.
        const int stream = pdf.add_stream("", "BT /F9 12 Tf 10 10 Td (WAVE) Tj (FORM) Tj ET");
        pdf.add_page_tree({PdfBuilder::page(stream, "/Font << /F9 " + ref(font) + " >>")});
        const PageRuns page = walk(pdf.build());
        ASSERT_EQ(page.runs.size(), 2U) << c.base_font;
        EXPECT_NEAR(page.runs[0].width, c.width, 0.01) << c.base_font;
        EXPECT_NEAR(page.runs[1].x, 10 + c.width, 0.01) << c.base_font;
    }
}

TEST(PageInterpreter, MonospaceComesFromTheBaseFont) {
    PdfBuilder pdf;
    // The six letters and the plus sign are a subset tag, which must not hide the name behind it.
    // Neither font has a descriptor, so the name is what tells the two apart.
    const int mono = pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /ABCDEF+Consolas >>");
    const int plain = pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    const int stream = pdf.add_stream("", "BT /F1 10 Tf (x) Tj /F2 10 Tf (y) Tj ET");
    pdf.add_page_tree({PdfBuilder::page(stream, "/Font << /F1 " + ref(mono) + " /F2 " + ref(plain) + " >>")});
    const PageRuns page = walk(pdf.build());
    ASSERT_EQ(page.runs.size(), 2U);
    EXPECT_TRUE(page.runs[0].monospace);
    EXPECT_FALSE(page.runs[1].monospace);
}

TEST(PageInterpreter, Type3CodedGlyphNamesDecodeAsTheirCodes) {
    PdfBuilder pdf;
    // The glyph name carries the code in decimal: "a72" is code 72, "H". Names of this form can
    // also be glyph list entries ("a1" is U+2701 there), so for this font the code has to win over
    // the list.
    const int font = pdf.add(
        "<< /Type /Font /Subtype /Type3 /FontMatrix [0.001 0 0 0.001 0 0] /FontBBox [0 0 1000 1000] "
        "/CharProcs << >> /FirstChar 72 /LastChar 111 /Widths [] "
        "/Encoding << /Type /Encoding /Differences [72 /a72 101 /a101 108 /a108 111 /a111] >> >>");
    const int stream = pdf.add_stream("", "BT /T3 10 Tf (Hello) Tj ET");
    pdf.add_page_tree({PdfBuilder::page(stream, "/Font << /T3 " + ref(font) + " >>")});
    EXPECT_EQ(texts(walk(pdf.build()).runs), "Hello");
}

// TeX text fonts drawn as Type 3 fonts name their glyphs by code ("a28");
// below 32 the font's layout decides the character, never a Dingbat.
TEST(PageInterpreter, Type3TexCodesDecodeInTheFontsLayout) {
    // Appended to the differences of each case. Letters the texts use but this list lacks, such as
    // "o" at 111, have to decode without an entry here.
    const std::string letters = "65 /a65 67 /a67 83 /a83 87 /a87 99 /a99 101 /a101 102 /a102 103 /a103 105 /a105 "
                                "107 /a107 110 /a110 114 /a114 115 /a115 117 /a117 ";
    const struct Case {
        const char* name;
        std::string subtype;
        std::string differences;
        std::string content;
        std::string text;
    } cases[] = {
        {"T1: quotes, ligatures and an accent", "Type3", "1 /a1 16 /a16 17 /a17 28 /a28 30 /a30 ",
         "(\\020Wor\\001ks\\021 signi\\034er su\\036ce)", "\u201CWorks\u201D signifier suffice"},
        {"T1 from a code above 127", "Type3", "21 /a21 201 /a201 ", "(A\\025\\311)", "A\u2013\u00C9"},
        {"OT1: ligatures, sharp s and an accent", "Type3", "12 /a12 14 /a14 19 /a19 25 /a25 ",
         "(signi\\014er su\\016ce Stra\\031e \\023e)", "signifier suffice Stra\u00DFe e"},
        {"no layout: nothing below 32", "Type3", "16 /a16 17 /a17 ", "(\\020Work\\021)", "Work"},
        {"an accent alone gives no run", "Type3", "1 /a1 28 /a28 ", "(\\001)", ""},
        {"a Type 1 font keeps the Dingbats names", "Type1", "16 /a16 ", "(\\020)", "\u270F"},
    };
    // The doubled backslashes leave octal escapes for the PDF string reader: \034 is code 28, "fi"
    // in T1, and \014 is code 12, "fi" in OT1. Accents are left out, so "Wor\001ks" reads "Works".
    // With 16 and 17 alone no layout is settled and both codes drop out, while the Type 1 font
    // reads "a16" from the glyph list as U+270F.
    for (const Case& c : cases) {
        PdfBuilder pdf;
        const int font = pdf.add("<< /Type /Font /Subtype /" + c.subtype +
                                 " /FontMatrix [0.001 0 0 0.001 0 0] /FontBBox [0 0 1000 1000] /CharProcs << >> "
                                 "/Encoding << /Type /Encoding /Differences [" + c.differences + letters + "] >> >>");
        const int stream = pdf.add_stream("", "BT /T3 10 Tf " + c.content + " Tj ET");
        pdf.add_page_tree({PdfBuilder::page(stream, "/Font << /T3 " + ref(font) + " >>")});
        EXPECT_EQ(texts(walk(pdf.build()).runs), c.text) << c.name;
    }
}

TEST(FormXObjects, FormPaintedManyTimesIsBounded) {
    std::string content;
    content.reserve(8 * 999'990);
    // 999,990 operations keep the page just under its own limit of 1,000,000, past which it would
    // have no runs at all, so it is the form budget that ends the paintings.
    for (int i = 0; i < 999'990; ++i) content += "/X0 Do\n";
    const PageRuns page = walk(page_with_form(content, "BT /F1 10 Tf (A) Tj ET"));
    // Each painting walks four operations and costs one more: the page's
    // form budget ends the paintings long before the millionth.
    EXPECT_EQ(page.runs.size(), form_operations_per_page / 5);
}

}  // namespace
}  // namespace folioscope
