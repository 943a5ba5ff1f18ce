#include "pdf/pipeline/pdf_to_ir.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace folioscope {
namespace {

using quorvane::PdfPage;

TEST(PageMarkers, OnlyTheExactWordAndAnUnsignedNumberCount) {
    const std::pair<const char*, std::optional<std::uint64_t>> cases[] = {
        {"<!-- Page 3 -->", 3},
        {"  <!--Page 12-->\t", 12},
        {"<!--   Page 2   -->", 2},
        {"<!-- Page +2 -->", 2},
        {"<!-- Page 18446744073709551615 -->", 18446744073709551615ull},
        {"<!-- Page 18446744073709551616 -->", std::nullopt},
        {"<!-- Page  2 -->", std::nullopt},
        {"<!-- page 2 -->", std::nullopt},
        {"<!-- Page -2 -->", std::nullopt},
        {"<!-- Page 2a -->", std::nullopt},
        {"<!-- Page -->", std::nullopt},
        {"<!-- Sheet 2 -->", std::nullopt},
        {"<!---->", std::nullopt},
    };
    for (const auto& [line, expected] : cases) EXPECT_EQ(page_marker_number(line), expected) << line;
}

struct SplitCase {
    const char* name;
    std::string markdown;
    std::uint64_t page_count;
    std::vector<PdfPage> pages;
};

class MarkdownPages : public ::testing::TestWithParam<SplitCase> {};

TEST_P(MarkdownPages, AreCutAtTheMarkersAndNumbered) {
    EXPECT_EQ(split_markdown_pages(GetParam().markdown, GetParam().page_count), GetParam().pages);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MarkdownPages,
    ::testing::Values(
        SplitCase{"BlankWithoutMarkers", " \n\n ", 2, {}},
        SplitCase{"TextWithoutMarkers", "\n  some text \n", 2, {{1, "some text"}}},
        SplitCase{"MissingPageIsEmpty", "<!-- Page 1 -->\none\n<!-- Page 3 -->\nthree", 3,
                  {{1, "one"}, {2, ""}, {3, "three"}}},
        SplitCase{"OnlyTheFirstMarker", "<!-- Page 1 -->\none", 3, {{1, "one"}}},
        SplitCase{"RepeatedNumberKeepsTheFirst", "<!-- Page 1 -->\na\n<!-- Page 2 -->\nb\n<!-- Page 2 -->\nc", 2,
                  {{1, "a"}, {2, "b"}}},
        SplitCase{"RepeatedFirstPageWithoutHigherNumbers", "<!-- Page 1 -->\na\n<!-- Page 1 -->\nb", 2,
                  {{1, "a"}, {1, "b"}}},
        SplitCase{"TextBeforeTheFirstMarkerWins", "lead\n<!-- Page 1 -->\nown\n<!-- Page 2 -->\nb", 2,
                  {{1, "lead"}, {2, "b"}}},
        SplitCase{"NumbersBeyondTheCountFollow", "<!-- Page 5 -->\nx\n<!-- Page 0 -->\nz\n<!-- Page 2 -->\ny", 2,
                  {{1, ""}, {2, "y"}, {0, "z"}, {5, "x"}}},
        SplitCase{"CarriageReturnsBelongToTheLineBreak", "<!-- Page 1 -->\r\na\r\n\r\nb\r\n<!-- Page 2 -->\r\nc", 2,
                  {{1, "a\n\nb"}, {2, "c"}}},
        SplitCase{"NoPageCountKeepsTheChunks", "<!-- Page 2 -->\nb", 0, {{2, "b"}}}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

}  // namespace
}  // namespace folioscope
