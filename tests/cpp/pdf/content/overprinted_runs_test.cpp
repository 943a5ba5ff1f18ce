#include "content/overprinted_runs.hpp"

#include <gtest/gtest.h>

#include "pdf_support/page_builders.hpp"

namespace folioscope {
namespace {

using testing_pages::word;

std::vector<std::string> texts(const std::vector<TextItem>& runs) {
    std::vector<std::string> out;
    for (const TextItem& run : runs) out.push_back(run.text);
    return out;
}

TEST(OverprintedRuns, ARunPaintedAgainOnItselfIsKeptOnce) {
    std::vector<TextItem> runs = {
        word("Total", 100, 500, 20),     word("3.5", 200, 500, 10),
        word("Total", 100.3f, 500, 20),  // bold by overprint: 0.3 pt along
        word("Total", 100, 500.5f, 20),  // within a tenth of the size across
        word("Total", 103, 500, 20),     // 3 pt along: another painting
        word("Total", 100, 480, 20),     // the next line
        word("Total", 100, 500, 20, 2),  // another page
    };
    drop_overprinted_runs(runs);
    EXPECT_EQ(texts(runs), (std::vector<std::string>{"Total", "3.5", "Total", "Total", "Total"}));
    EXPECT_EQ(runs[2].x, 103.0f);
    EXPECT_EQ(runs[4].page, 2u);
}

TEST(OverprintedRuns, ARunPaintedDozensOfTimesIsKeptOnce) {
    // A form tree painting one label 32 times, as exact repeats and as a
    // bold overprint 0.3 pt along, between the same label elsewhere.
    std::vector<TextItem> runs = {word("Revenue", 100, 400, 30)};
    for (int i = 0; i < 32; ++i) {
        runs.push_back(word("Revenue", 300, 650, 30));
        runs.push_back(word("Revenue", 300.3f, 650, 30));
    }
    runs.push_back(word("Revenue", 340, 650, 30));
    drop_overprinted_runs(runs);
    ASSERT_EQ(texts(runs), (std::vector<std::string>{"Revenue", "Revenue", "Revenue"}));
    EXPECT_EQ(runs[1].x, 300.0f);
    EXPECT_EQ(runs[2].x, 340.0f);
}

TEST(OverprintedRuns, OtherSizesAndDirectionsAreOtherText) {
    std::vector<TextItem> runs = {word("A", 100, 500, 5, 1, 10.0f), word("A", 100, 500, 5, 1, 14.0f)};
    TextItem across = word("A", 100, 500, 5);
    across.across = true;
    runs.push_back(across);
    drop_overprinted_runs(runs);
    EXPECT_EQ(runs.size(), 3u);
}

}  // namespace
}  // namespace folioscope
