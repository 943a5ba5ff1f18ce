/*
 * Checks how an object's value is rewritten when it holds integers outside the signed 64-bit
 * range. Each case gives the bytes of one object, and the call at offset 0 returns either the text
 * between obj and endobj, blanks included, with those integers written as null, or nothing.
 * Nothing comes back when no integer needs replacing, when the object is a stream, or when its
 * header or endobj is absent.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "reader/out_of_range_integers.hpp"

namespace folioscope {
namespace {

struct RewriteCase {
    const char* name;
    std::string object;                    // "N G obj ... endobj" at offset 0
    std::optional<std::string> expected;  // the value given to the library again
};

class OutOfRangeIntegers : public ::testing::TestWithParam<RewriteCase> {};

TEST_P(OutOfRangeIntegers, AreWrittenAsNull) {
    EXPECT_EQ(value_without_out_of_range_integers(GetParam().object, 0), GetParam().expected);
}

// The range is judged by value, not by digit count: 000009223372036854775807 has 24 digits and
// fits, while 9223372036854775808 has 19 and becomes null. Digits inside strings, comments, names
// and reals stay untouched.
INSTANTIATE_TEST_SUITE_P(
    Objects, OutOfRangeIntegers,
    ::testing::Values(
        RewriteCase{"past_the_largest", "3 0 obj\n<< /Rotate 9223372036854775808 /A 1 >>\nendobj",
                    "\n<< /Rotate null /A 1 >>\n"},
        RewriteCase{"below_the_smallest_and_signed", "3 0 obj [-9223372036854775809 +99999999999999999999] endobj",
                    " [null null] "},
        RewriteCase{"the_extremes_fit", "3 0 obj [9223372036854775807 -9223372036854775808 000009223372036854775807]"
                                        " endobj",
                    std::nullopt},
        RewriteCase{"reals_and_names_are_left", "3 0 obj [1e99 99999999999999999999.5 /99999999999999999999] endobj",
                    std::nullopt},
        RewriteCase{"inside_strings_and_comments", "3 0 obj << /T (99999999999999999999 \\) endobj) /H <99999999999> "
                                                   "% 99999999999999999999\n /N 99999999999999999999 >> endobj",
                    " << /T (99999999999999999999 \\) endobj) /H <99999999999> % 99999999999999999999\n /N null >> "},
        RewriteCase{"a_stream", "3 0 obj << /Length 99999999999999999999 >> stream\nx\nendstream endobj",
                    std::nullopt},
        RewriteCase{"no_end", "3 0 obj << /N 99999999999999999999 >>", std::nullopt},
        RewriteCase{"no_header", "<< /N 99999999999999999999 >> endobj", std::nullopt}),
    [](const ::testing::TestParamInfo<RewriteCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace folioscope
