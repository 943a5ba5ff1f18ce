#include "content/unverified_runs.hpp"

#include <gtest/gtest.h>

namespace folioscope {
namespace {

TEST(UnverifiedRuns, TextReadsAsSignsWhenSignsOutnumberLettersAndDigits) {
  const struct {
    const char* text;
    bool signs;
  } cases[] = {
      {"J)*.;,1);@3)-2.;,-))(=", true},
      {"Tables of the appendix", false},
      {"12.5% (2019), 3.1% (2020)", false},  // numbers with their signs
      {"+-=*/<>;:!?@#", true},
      {"(a), [b]", false},  // too few to judge
      {"\xCE\xB1\xCE\xB2\xCE\xB3 (a)", false},  // letters outside ASCII are not counted
  };
  for (const auto& c : cases) EXPECT_EQ(reads_as_signs(c.text), c.signs) << c.text;
}

TEST(UnverifiedRuns, RunsReadingAsSignsTogetherAreDropped) {
  std::vector<TextItem> runs(4);
  runs[0].text = "Figure 3 shows the loop";
  runs[1].text = "J)*.;,1);";
  runs[2].text = "@3)-2.;,";
  runs[3].text = "-))(=";
  EXPECT_FALSE(drop_runs_reading_as_signs(runs, {0, 1}));  // the words outweigh the signs
  EXPECT_EQ(runs.size(), 4u);
  EXPECT_TRUE(drop_runs_reading_as_signs(runs, {1, 2, 3}));
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].text, "Figure 3 shows the loop");
  EXPECT_FALSE(drop_runs_reading_as_signs(runs, {}));
}

}  // namespace
}  // namespace folioscope
