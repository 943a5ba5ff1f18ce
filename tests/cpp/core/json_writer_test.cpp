/*
 * Checks the lowest layer of JSON output: string escaping, number formatting, and the commas that
 * JsonWriter places between members and elements. The functions and the writer append to a string
 * owned by the caller, so each case starts from a known string and compares the whole result.
 * Numbers that are not finite become null in both widths.
 */
#include "core/json_writer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace quorvane {
namespace {

std::string json_string(std::string_view text) {
    std::string out;
    append_json_string(out, text);
    return out;
}

TEST(JsonString, EscapesOnlyQuoteBackslashAndControlCharacters) {
    struct Case {
        std::string_view text;
        std::string_view json;
    };
    const Case cases[] = {
        {"", R"("")"},
        {"plain", R"("plain")"},
        {"say \"hi\"", R"("say \"hi\"")"},
        {"a\\b", R"("a\\b")"},
        {"\b\t\n\f\r", R"("\b\t\n\f\r")"},
        {std::string_view("\x00\x01\x0b\x1f", 4), R"("\u0000\u0001\u000b\u001f")"},
        // Slash, DEL and non-ASCII text are copied unchanged.
        {"a/b\x7f\xc3\xa9\xe2\x82\xac", "\"a/b\x7f\xc3\xa9\xe2\x82\xac\""},
        {" \x1f ", R"(" \u001f ")"},
    };
    for (const auto& c : cases) EXPECT_EQ(json_string(c.text), c.json) << c.json;
}

TEST(JsonFloat, ShortestRoundTripTextOfTheFloatsOwnWidth) {
    struct Case {
        float value;
        std::string_view json;
    };
    // Two thirds as a float needs seven digits, while the same value widened to double would need
    // 0.6666666865348816. Small and large magnitudes switch to an exponent: 0.0001 stays in fixed
    // form and 1e-05 does not.
    const Case cases[] = {
        {0.0f, "0.0"},
        {-0.0f, "-0.0"},
        {1.0f, "1.0"},
        {0.5f, "0.5"},
        {0.95f, "0.95"},
        {2.0f / 3.0f, "0.6666667"},  // not the digits of the value widened to double
        {0.1f, "0.1"},
        {0.0001f, "0.0001"},
        {0.0002f, "0.0002"},
        {612.0f, "612.0"},
        {1e-5f, "1e-05"},
        {1e20f, "1e+20"},
        {std::numeric_limits<float>::quiet_NaN(), "null"},
        {std::numeric_limits<float>::infinity(), "null"},
        {-std::numeric_limits<float>::infinity(), "null"},
    };
    for (const auto& c : cases) {
        std::string out;
        append_json_float(out, c.value);
        EXPECT_EQ(out, c.json);
    }
}

TEST(JsonFloat, DoublesUseTheirOwnShortestDigits) {
    struct Case {
        double value;
        std::string_view json;
    };
    // The switch to an exponent lies between the two large values: 9999999999999998.0 is written
    // out in full and 1e16 is not.
    const Case cases[] = {
        {0.0, "0.0"},        {841.89, "841.89"},          {0.1, "0.1"},
        {1.0 / 3.0, "0.3333333333333333"},                {1e16, "1e+16"},
        {9999999999999998.0, "9999999999999998.0"},      {std::nan(""), "null"},
    };
    for (const auto& c : cases) {
        std::string out;
        append_json_double(out, c.value);
        EXPECT_EQ(out, c.json);
    }
}

TEST(JsonWriter, PlacesCommasBetweenMembersAndElements) {
    std::string out;
    JsonWriter json(out);
    json.begin_object();
    json.key("a").unsigned_integer(0);
    json.key("b").begin_array().signed_integer(-3).boolean(true).null().end_array();
    json.key("c").begin_object().end_object();
    // The array under d stays open after this statement. The next one adds an object as its second
    // element and then closes it.
    json.key("d").begin_array().begin_array().end_array();
    json.begin_object().key("x").raw("[1]").end_object().end_array();
    json.key("e").string("");
    json.key("f").float32(1.0f);
    json.end_object();
    EXPECT_EQ(out, R"({"a":0,"b":[-3,true,null],"c":{},"d":[[],{"x":[1]}],"e":"","f":1.0})");
}

// The flag says whether the object already has a member. With true a comma comes before the first
// new key, with false it does not. The writer can close the object although it did not open it.
TEST(JsonWriter, ContinuesAnObjectOpenedElsewhere) {
    std::string out = R"({"fonts":[])";
    auto json = JsonWriter::inside_object(out, true);
    json.key("n").unsigned_integer(18446744073709551615u).end_object();
    EXPECT_EQ(out, R"({"fonts":[],"n":18446744073709551615})");

    std::string fresh = "{";
    auto first = JsonWriter::inside_object(fresh, false);
    first.key("n").unsigned_integer(1).end_object();
    EXPECT_EQ(fresh, R"({"n":1})");
}

}  // namespace
}  // namespace quorvane
