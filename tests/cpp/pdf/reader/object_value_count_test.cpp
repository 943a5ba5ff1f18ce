#include "reader/object_value_count.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string_view>

namespace folioscope::detail {
namespace {

constexpr std::uint64_t kNoCap = std::numeric_limits<std::uint64_t>::max();

TEST(ObjectValueCount, CountsOneValueByTheLibrarysLexicalRules) {
    struct Case {
        std::string_view bytes;
        std::uint64_t values;
    };
    const Case cases[] = {
        {"[1 2 3]", 4},
        // Keywords inside a container are values; they never end it.
        {"[ endobj stream 0 0 ]", 5},
        {"<< /A [endobj] /B 1 >>", 6},
        {"[1 0 R 2 0 R]", 3},
        // Brackets inside strings, hex strings and comments are no brackets.
        {"[(a]b) <5D> % ]\n 7]", 4},
        {"[(a(b)c\\) ]) 1]", 3},
        // Only the first complete value at the top level counts.
        {"1 2 3", 1},
        {"/Name 2", 1},
        // An unterminated container runs to the end of the bytes.
        {"[[1 2", 4},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(count_value(c.bytes, 0, kNoCap).values, c.values) << c.bytes;
    }
}

TEST(ObjectValueCount, StopsPastTheCapAndFindsTheStreamKeyword) {
    EXPECT_EQ(count_value("[0 0 0 0 0 0 0 0]", 0, 3).values, 4u);
    const ValueCount stream = count_value("<< /Length 3 >>\nstream\nabc", 0, kNoCap);
    EXPECT_TRUE(stream.stream);
    EXPECT_EQ(stream.end, std::string_view("<< /Length 3 >>\nstream").size());
    EXPECT_FALSE(count_value("<< /Length 3 >> endobj", 0, kNoCap).stream);
}

TEST(ObjectValueCount, FindsAnObjectHeaderPastBlanksAndComments) {
    const std::string_view file = "  % note\n 12 0 obj [1]";
    const std::size_t header = skip_blanks_and_comments(file, 0);
    EXPECT_EQ(header, file.find("12"));
    EXPECT_EQ(object_body_after_header(file, header), file.find(" [1]"));
    EXPECT_FALSE(object_body_after_header("12 0 R", 0));
    EXPECT_FALSE(object_body_after_header("12 0 object", 0));
    EXPECT_FALSE(object_body_after_header("0 0 0 0", 0));
}

}  // namespace
}  // namespace folioscope::detail
