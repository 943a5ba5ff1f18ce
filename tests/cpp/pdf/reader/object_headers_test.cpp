#include "reader/object_headers.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string_view>

namespace folioscope::detail {
namespace {

TEST(ObjectHeaders, FindsTheLastHeaderOfEachWantedNumber) {
    const std::string_view file =
        "%PDF-1.7\n7 0 obj\n<<>>\nendobj\n"  // 9: a first version of 7
        "8 0 obj [] endobj\n"                 // not wanted
        "x7 0 obj\n"                          // a number run on from a word is no header
        "9 1 obj [] endobj\n"                 // generation 1
        "7\r\n0 obj<<>>endobj\n"              // 74: the last version of 7, blanks of any kind
        "07 0 objx\n";                        // "obj" runs on into a word
    const std::map<int, std::size_t> headers = object_headers(file, {7, 9});
    EXPECT_EQ(headers, (std::map<int, std::size_t>{{7, 74}}));
    EXPECT_EQ(zero_generation_number_at(file, 9), 7);
    EXPECT_EQ(zero_generation_number_at(file, 56), std::nullopt);  // "9 1 obj"
    EXPECT_EQ(zero_generation_number_at("12345678901 0 obj", 0), std::nullopt);
}

TEST(ObjectHeaders, CountsThePairsAStreamHeaderLists) {
    EXPECT_EQ(listed_pairs("12 0 13 40 14 77\n"), 3u);
    EXPECT_EQ(listed_pairs("12 0 13"), 1u);
    EXPECT_EQ(listed_pairs(" \n"), 0u);
}

}  // namespace
}  // namespace folioscope::detail
