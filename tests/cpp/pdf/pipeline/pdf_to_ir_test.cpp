/*
 * Checks how document_pages turns the Markdown written per page into numbered PdfPage records with
 * trimmed text. Each case runs as its own test: written pages and a page count go in, and the
 * whole resulting list has to match.
 */
#include "pdf/pipeline/pdf_to_ir.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pipeline/pdf_analysis.hpp"

namespace folioscope {
namespace {

using quorvane::PdfPage;

// A page number of 0 in `written` stands for text before the first page, which comes out as page 1
// unless it is blank.
struct PagesCase {
    const char* name;
    std::vector<PageMarkdown> written;
    std::uint64_t page_count;
    std::vector<PdfPage> pages;
};

class DocumentPages : public ::testing::TestWithParam<PagesCase> {};

TEST_P(DocumentPages, AreTrimmedAndNumbered) {
    EXPECT_EQ(document_pages(GetParam().written, GetParam().page_count), GetParam().pages);
}

// With a count of 2 and pages 5, 2 and 7, page 1 is filled in as empty, page 2 stays, and 5 and 7
// follow in order. A lone page 1 gets no empty pages after it, even with a count of 3.
INSTANTIATE_TEST_SUITE_P(
    Cases, DocumentPages,
    ::testing::Values(
        PagesCase{"NoPages", {}, 2, {}},
        PagesCase{"BlankTextBeforeThePagesGoes", {{0, " \n\n "}}, 2, {}},
        PagesCase{"TextBeforeThePagesIsPageOne", {{0, "\n  some text \n"}}, 2, {{1, "some text"}}},
        PagesCase{"MissingPageIsEmpty", {{1, "one\n"}, {3, "\nthree\n\n"}}, 3, {{1, "one"}, {2, ""}, {3, "three"}}},
        PagesCase{"OnlyTheFirstPage", {{1, "one"}}, 3, {{1, "one"}}},
        PagesCase{"RepeatedNumberKeepsTheFirst", {{1, "a"}, {2, "b"}, {2, "c"}}, 2, {{1, "a"}, {2, "b"}}},
        PagesCase{"RepeatedFirstPageWithoutHigherNumbers", {{1, "a"}, {1, "b"}}, 2, {{1, "a"}, {1, "b"}}},
        PagesCase{"TextBeforeTheFirstPageWins", {{0, "lead"}, {1, "own"}, {2, "b"}}, 2, {{1, "lead"}, {2, "b"}}},
        PagesCase{"NumbersBeyondTheCountFollow", {{5, "x"}, {2, "y"}, {7, "z"}}, 2, {{1, ""}, {2, "y"}, {5, "x"}, {7, "z"}}},
        PagesCase{"MarkerTextIsNoCut", {{1, "a\n<!-- Page 2 -->\nb"}}, 2, {{1, "a\n<!-- Page 2 -->\nb"}}},
        PagesCase{"NoPageCountKeepsThePages", {{2, "b"}}, 0, {{2, "b"}}}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

}  // namespace
}  // namespace folioscope
