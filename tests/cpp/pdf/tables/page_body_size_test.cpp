/*
 * Checks which text size a page is judged by: its own dominant size if that is clearly larger than
 * the document's, otherwise the document's. Each case turns runs of sized items into measured
 * sizes and passes them to page_body_size with a document size of 10.
 */
#include "tables/page_body_size.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "pdf_support/page_builders.hpp"

namespace folioscope {
namespace {

using testing_pages::word;

struct SizeRun {
    float size;
    int items;  // of ten bytes each
};

PageTextSizes page_of(const std::vector<SizeRun>& runs) {
    std::vector<TextItem> items;
    for (const SizeRun& run : runs) {
        for (int i = 0; i < run.items; ++i) items.push_back(word("0123456789", 0, 0, 0, 1, run.size));
    }
    return measure_page_text_sizes(items);
}

TEST(PageBodySize, APageSetMostlyInOneLargerSizeIsJudgedByIt) {
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    // Shares are counted in bytes: 13 and 7 items are 130 and 70 of 200. In the 11.99 and 12 pt
    // case each run alone has only half, so the two must be added up to pass. The NaN case leaves
    // 150 countable bytes, too few.
    const struct {
        const char* name;
        std::vector<SizeRun> runs;
        float expected;  // against a document body size of 10
    } cases[] = {
        {"typed appendix at 12 pt", {{12.0f, 30}}, 12.0f},
        {"200 bytes, 65% of them at 12 pt", {{12.0f, 13}, {9.0f, 7}}, 12.0f},
        {"fewer than 200 bytes", {{12.0f, 19}}, 10.0f},
        {"under 60% in one size", {{12.0f, 11}, {9.0f, 9}}, 10.0f},
        {"no more than 1.05 times the body", {{10.5f, 30}}, 10.0f},
        {"just over 1.05 times the body", {{10.6f, 30}}, 10.6f},
        {"a page of small print keeps the document's size", {{7.0f, 30}}, 10.0f},
        {"11.99 and 12 pt are one size", {{11.99f, 11}, {12.0f, 11}}, 12.0f},
        {"sizes that are not numbers count for nothing", {{12.0f, 15}, {kNaN, 30}, {0.0f, 30}}, 10.0f},
        {"an empty page", {}, 10.0f},
    };
    for (const auto& c : cases) EXPECT_FLOAT_EQ(page_body_size(page_of(c.runs), 10.0f), c.expected) << c.name;
}

}  // namespace
}  // namespace folioscope
