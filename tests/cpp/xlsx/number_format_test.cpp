// Number-format classification, fixed-point writing and serial dates.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "xlsx/number_format.hpp"

namespace quorvane {
namespace {

using Kind = NumberFormat::Kind;
using Unit = NumberFormat::TimeUnit;

// The order of the units is part of the format: minutes then seconds prints 12:45:30 as "45:30".
NumberFormat clock(std::initializer_list<Unit> units) { return NumberFormat::time_of_day(units); }

struct BuiltinCase {
    std::uint32_t id;
    NumberFormat expected;
};

// Ids without a class of their own, such as 5, 30 and 48, must fall back to General. The
// scientific id 11 counts as a plain number with two decimals, and the fraction ids 12 and 13 as
// numbers with none.
TEST(NumberFormat, BuiltinIdsClassifyAsTheirCodes) {
    const BuiltinCase cases[] = {
        {0, NumberFormat::general()},          {1, NumberFormat::number(false, 0)},
        {2, NumberFormat::number(false, 2)},   {3, NumberFormat::number(true, 0)},
        {4, NumberFormat::number(true, 2)},    {9, NumberFormat::percent(0)},
        {10, NumberFormat::percent(2)},        {11, NumberFormat::number(false, 2)},
        {12, NumberFormat::number(false, 0)},  {13, NumberFormat::number(false, 0)},
        {14, NumberFormat::date(false, false)}, {17, NumberFormat::date(false, false)},
        {18, clock({Unit::Hours, Unit::Minutes})}, {19, clock({Unit::Hours, Unit::Minutes, Unit::Seconds})},
        {20, clock({Unit::Hours, Unit::Minutes})}, {21, clock({Unit::Hours, Unit::Minutes, Unit::Seconds})},
        {22, NumberFormat::date(true, false)}, {45, clock({Unit::Minutes, Unit::Seconds})},
        {46, NumberFormat::time(true, true, NumberFormat::Elapsed::Hours)},
        {47, clock({Unit::Minutes, Unit::Seconds})},
        {49, NumberFormat::general()},         {5, NumberFormat::general()},
        {30, NumberFormat::general()},         {48, NumberFormat::general()},
    };
    // The code table stays empty, so the id alone has to decide.
    const NumberFormatCodes none;
    for (const auto& c : cases) {
        EXPECT_EQ(classify_number_format(none, c.id), c.expected) << "id " << c.id;
    }
}

struct CodeCase {
    std::uint32_t id;
    const char* code;
    NumberFormat expected;
};

// The flags of date() are time, then seconds, so "mm/dd AM/PM" is a date with a time but no
// seconds. Only the first section sets the decimals: "#,##0.0#;(#,##0.0#)" has two. In "[$-409]"
// nothing stands between "$" and "-", so the symbol falls back to "$". The long run of zeros under
// id 178 is held to 30 decimals.
TEST(NumberFormat, CustomCodes) {
    const CodeCase cases[] = {
        {14, "0.00", NumberFormat::date(false, false)},  // the id decides
        {164, "d-mmm", NumberFormat::date(false, false)},
        {165, "0 h", NumberFormat::number(false, 0)},  // a digit placeholder makes a number
        {166, "#,##0 \"h\"", NumberFormat::number(true, 0)},  // quoted text is stripped
        {167, "0.00%", NumberFormat::percent(2)},
        {168, "[$\xE2\x82\xAC-407]#,##0.00", NumberFormat::currency(true, 2, "\xE2\x82\xAC")},
        {169, "#,##0.0#;(#,##0.0#)", NumberFormat::number(true, 2)},
        {170, "\"$\"#,##0", NumberFormat::currency(true, 0, "$")},
        {171, "[$-409]#,##0.00", NumberFormat::currency(true, 2, "$")},  // no symbol named
        {172, "yyyy-mm-dd hh:mm:ss", NumberFormat::date(true, true)},
        {173, "[Red]0.000", NumberFormat::number(false, 3)},
        {174, "dd/mm/yyyy;@", NumberFormat::date(false, false)},
        {175, "mm/dd AM/PM", NumberFormat::date(true, false)},
        {176, "0.", NumberFormat::number(false, 0)},
        {177, "@", NumberFormat::general()},
        {178, "0.0000000000000000000000000000000000000000", NumberFormat::number(false, 30)},
        {179, "\\h0", NumberFormat::number(false, 0)},  // an escaped letter is a literal
    };
    for (const auto& c : cases) {
        // The table holds just this case's entry, so one code cannot affect the next.
        NumberFormatCodes codes{{c.id, c.code}};
        EXPECT_EQ(classify_number_format(codes, c.id), c.expected) << c.code;
    }
}

// Which codes show a date or a time: quoted and escaped separators, lone
// parts, elapsed tags and seconds fractions, against codes that only look so.
TEST(NumberFormat, DateAndTimeCodes) {
    using Elapsed = NumberFormat::Elapsed;
    // The flags of time() are minutes, then seconds, and the last argument is the unit that keeps
    // counting past its usual limit. A repeated unit is kept once, at its first place:
    // "hh:mm:ss:hh" gives hours, minutes, seconds. A bare "AM/PM" stands for hours and minutes.
    // Letter case does not matter, as "D", "SS" and "[BLUE]GENERAL" show.
    const CodeCase cases[] = {
        {164, "m\"/\"d", NumberFormat::date(false, false)},
        {164, "mmm\\ d", NumberFormat::date(false, false)},
        {164, "mmmm", NumberFormat::date(false, false)},
        {164, "D", NumberFormat::date(false, false)},
        {164, "[$-F800]dddd\\,\\ mmmm\\ dd\\,\\ yyyy", NumberFormat::date(false, false)},
        {164, "\"Day \"d", NumberFormat::date(false, false)},
        {164, "dd\\-mmm\\-yyyy\\ hh:mm:ss.000", NumberFormat::date(true, true)},
        {164, "yyyy-mm-dd AM/PM", NumberFormat::date(true, false)},
        {164, "h:mm;@", clock({Unit::Hours, Unit::Minutes})},
        {164, "[$-F400]h:mm:ss\\ AM/PM", clock({Unit::Hours, Unit::Minutes, Unit::Seconds})},
        {164, "mm:ss.0", clock({Unit::Minutes, Unit::Seconds})},
        {164, "H", clock({Unit::Hours})},
        {164, "SS", clock({Unit::Seconds})},
        {164, "AM/PM", clock({Unit::Hours, Unit::Minutes})},
        {164, "hh:mm:ss:hh", clock({Unit::Hours, Unit::Minutes, Unit::Seconds})},
        {164, "[hh]:mm:ss", NumberFormat::time(true, true, Elapsed::Hours)},
        {164, "[h]", NumberFormat::time(false, false, Elapsed::Hours)},
        {164, "[mm]:ss", NumberFormat::time(true, true, Elapsed::Minutes)},
        {164, "[SS]", NumberFormat::time(false, true, Elapsed::Seconds)},
        // Codes that stay numbers or General.
        {164, "ss.0#", NumberFormat::number(false, 2)},  // "#" is no seconds fraction
        {164, "\\1\\.0#", NumberFormat::number(false, 0)},
        {164, "[Red]#.##", NumberFormat::number(false, 2)},
        {164, "#,##0.00\\ [$CHF]", NumberFormat::currency(true, 2, "CHF")},
        {164, "_(* #,##0_);_(* (#,##0)", NumberFormat::number(true, 0)},
        {164, "[BLUE]GENERAL", NumberFormat::general()},
        {164, "A/P", NumberFormat::general()},
        {164, "@", NumberFormat::general()},
        {164, "\"hms\"@", NumberFormat::general()},
    };
    for (const auto& c : cases) {
        NumberFormatCodes codes{{c.id, c.code}};
        EXPECT_EQ(classify_number_format(codes, c.id), c.expected) << c.code;
    }
}

// Brackets nest, so "[[h]]s" leaves only "s"; stopping at the first "]" would leave "]s". Brackets
// inside quotes go with the quoted text and open nothing, which is why the final 0 of the second
// case survives.
TEST(NumberFormat, StripFormatLiterals) {
    EXPECT_EQ(strip_format_literals("[$-409]h:mm"), "h:mm");
    EXPECT_EQ(strip_format_literals("0\"x[y]\"0"), "00");
    EXPECT_EQ(strip_format_literals("a]b"), "a]b");  // a stray "]" outside brackets stays
    EXPECT_EQ(strip_format_literals("[[h]]s"), "s");
    EXPECT_EQ(strip_format_literals("0\\"), "0");    // a trailing backslash goes
}

// Both "0" and "#" count after the point, and counting ends with the first section:
// "#,##0.0#;(#,##0.000)" gives 2, not 3.
TEST(NumberFormat, CountFormatDecimals) {
    EXPECT_EQ(count_format_decimals("0.00"), 2u);
    EXPECT_EQ(count_format_decimals("#,##0.0#;(#,##0.000)"), 2u);
    EXPECT_EQ(count_format_decimals("\".\"00"), 0u);  // a quoted point is no point
    EXPECT_EQ(count_format_decimals("0"), 0u);
}

struct FixedCase {
    double value;
    std::uint64_t decimals;
    bool thousands;
    const char* expected;
};

// Values exactly halfway in binary round to the even digit: 2.5 gives "2", 0.125 gives "0.12",
// 0.375 gives "0.38". The sign of a result that rounds to zero depends on the decimals: -0.004 at
// two gives "0.00", while -0.0004 at three keeps its minus as "-0.000". Infinities and NaN come
// out as bare words, without decimals or grouping.
TEST(FormatFixed, Cases) {
    const double inf = std::numeric_limits<double>::infinity();
    const FixedCase cases[] = {
        {1234567.891, 2, true, "1,234,567.89"},
        {-0.001, 2, false, "0.00"},
        {-0.004, 2, false, "0.00"},
        {-0.004, 3, false, "-0.004"},
        {-0.0004, 3, false, "-0.000"},
        {-0.0, 0, false, "0"},
        {-5, 0, false, "-5"},
        {999.5, 0, false, "1000"},
        {2.5, 0, false, "2"},
        {0.125, 2, false, "0.12"},
        {0.375, 2, false, "0.38"},
        {-1234, 2, true, "-1,234.00"},
        {123, 0, true, "123"},
        {123456, 1, true, "123,456.0"},
        {1e20, 0, true, "100,000,000,000,000,000,000"},
        {inf, 2, true, "inf"},
        {-inf, 2, false, "-inf"},
        {std::nan(""), 2, false, "NaN"},
        {0.1, 40, false, "0.100000000000000005551115123126"},  // capped at 30 decimals
    };
    for (const auto& c : cases) {
        EXPECT_EQ(format_fixed(c.value, c.decimals, c.thousands), c.expected)
            << c.value << " " << c.decimals;
    }
}

// Groups are counted from the right, and a length divisible by three must not start with a comma,
// so "123456" becomes "123,456".
TEST(FormatFixed, GroupThousands) {
    EXPECT_EQ(group_thousands("1234567"), "1,234,567");
    EXPECT_EQ(group_thousands("123"), "123");
    EXPECT_EQ(group_thousands("123456"), "123,456");
    EXPECT_EQ(group_thousands(""), "");
}

struct DateCase {
    double serial;
    bool date1904;
    bool has_time;
    bool has_seconds;
    const char* expected;
};

// Serials 45292 and 43830 name the same day in the two systems, 1462 days apart. A negative serial
// splits downwards: -1.25 is day -2 plus 0.75, hence 18:00 on 28 December. NaN is written as
// serial 0. The huge year of the last case is what the largest signed 64-bit day count comes to,
// so the day count is clamped, not wrapped.
TEST(SerialDate, BothSystems) {
    const DateCase cases[] = {
        {45292, false, false, false, "2024-01-01"},
        {45292.75, false, true, false, "2024-01-01 18:00"},
        {45292.5, false, true, true, "2024-01-01 12:00:00"},
        {45292.5, false, false, true, "2024-01-01"},  // seconds without time add nothing
        {0, true, false, false, "1904-01-01"},
        // The 1900 system's serials show the days its spreadsheets show: 1 to
        // 59 a day after the calendar count, 60 the phantom 29 February.
        {1, false, false, false, "1900-01-01"},
        {59.5, false, true, false, "1900-02-28 12:00"},
        {60, false, false, false, "1900-02-29"},
        {60.75, false, true, true, "1900-02-29 18:00:00"},
        {61, false, false, false, "1900-03-01"},
        {0, false, false, false, "1899-12-30"},
        {1, true, false, false, "1904-01-02"},
        {60, true, false, false, "1904-03-01"},
        {43830, true, false, false, "2024-01-01"},
        {45292.999999, false, true, false, "2024-01-02 00:00"},  // rounds to the next day
        {45292.00390625, false, true, true, "2024-01-01 00:05:38"},  // 337.5 s: halves away from zero
        {-1.25, false, true, true, "1899-12-28 18:00:00"},
        {2958465, false, false, false, "9999-12-31"},
        {std::nan(""), false, true, true, "1899-12-30 00:00:00"},
        {1e300, false, false, false, "25252734927768454-07-25"},
    };
    for (const auto& c : cases) {
        std::string out;
        // The function appends to its argument, so each case starts from a fresh string.
        append_serial_date(out, c.serial, c.date1904, c.has_time, c.has_seconds);
        EXPECT_EQ(out, c.expected) << c.serial;
    }
}

struct TimeCase {
    double serial;
    NumberFormat format;
    const char* expected;
};

TEST(SerialDate, TimesAndElapsedCounts) {
    using Elapsed = NumberFormat::Elapsed;
    // One day plus 365 minutes is 30 hours 5 minutes, which is 1805 minutes or 108300 seconds. The
    // elapsed cases below expect these totals.
    const double thirty_hours_five = 1 + (6 * 60 + 5) / 1440.0;
    const TimeCase cases[] = {
        {0.5729166666666666, clock({Unit::Hours, Unit::Minutes}), "13:45"},
        {45292.5732060185, clock({Unit::Hours, Unit::Minutes, Unit::Seconds}), "13:45:25"},  // the day is dropped
        {0.999999, clock({Unit::Hours, Unit::Minutes}), "00:00"},  // rounds to midnight
        // A time of day writes the units its code names, in its order.
        {0.531597222222222, clock({Unit::Minutes, Unit::Seconds}), "45:30"},  // 12:45:30
        {0.531597222222222, clock({Unit::Hours}), "12"},
        {0.531597222222222, clock({Unit::Seconds}), "30"},
        {thirty_hours_five, NumberFormat::time(true, false, Elapsed::Hours), "30:05"},
        {thirty_hours_five, NumberFormat::time(true, true, Elapsed::Hours), "30:05:00"},
        {thirty_hours_five, NumberFormat::time(false, false, Elapsed::Hours), "30"},
        {thirty_hours_five, NumberFormat::time(true, true, Elapsed::Minutes), "1805:00"},
        {thirty_hours_five, NumberFormat::time(false, true, Elapsed::Seconds), "108300"},
        {-thirty_hours_five, NumberFormat::time(true, false, Elapsed::Hours), "-30:05"},
        {45292.75, NumberFormat::date(true, false), "2024-01-01 18:00"},  // date and time unchanged
    };
    for (const auto& c : cases) {
        std::string out;
        // The false selects the 1900 date system, under which 45292.75 falls on 1 January 2024.
        append_date_time(out, c.serial, false, c.format);
        EXPECT_EQ(out, c.expected) << c.serial;
    }
    std::string huge;  // a saturated day count still gives digits
    append_date_time(huge, 1e300, false, NumberFormat::time(true, true, Elapsed::Hours));
    // Only digits and colons may appear, so a minus sign from an overflowed count, or the word
    // "inf", would fail here.
    EXPECT_EQ(huge.find_first_not_of("0123456789:"), std::string::npos) << huge;
}

struct StoredCase {
    const char* stored;
    const char* expected;  // nullptr: written as stored
};

// Doubles are often stored with 17 digits, and 0.96299999999999997 reads back as the same double
// as 0.963. The shorter text keeps the exponent style of the stored one: "E-7" becomes "E-6",
// "e-3" stays lower case and "E+22" becomes "E+23" with its plus sign. Text that is not a complete
// number, such as one with a leading space or an "E" without digits, is refused.
TEST(ShortestStoredNumber, OnlyNoiseDigitsGo) {
    const StoredCase cases[] = {
        {"0.96299999999999997", "0.963"},
        {"-12.343999999999999", "-12.344"},
        {"2.9999999999999999", "3"},
        {"9.9999999999999995E-7", "1E-6"},
        {"4.0000000000000001e-3", "4e-3"},
        {"9.9999999999999995E+22", "1E+23"},
        {"1.0000000000000001E20", nullptr},   // as many digits as the shortest
        {"1.6900000000000002", nullptr},     // already the shortest
        {"1.0", nullptr},                    // few digits
        {"1.00000000000000000000", nullptr}, // trailing zeros carry no digits
        {"12345678901234567890", nullptr},   // integers keep their text
        {" 0.96299999999999997", nullptr},   // not a plain number text
        {"0.96299999999999997x", nullptr},
        {"1.2345678901234567E", nullptr},
        {"1.2345678901234567E-400", nullptr},  // out of range
    };
    for (const auto& c : cases) {
        std::string out;
        // The result tells the caller whether anything was written; on false the caller still has
        // to write the stored text itself.
        const bool shortened = append_shortest_stored_number(out, c.stored);
        EXPECT_EQ(shortened, c.expected != nullptr) << c.stored;
        if (c.expected) {
            EXPECT_EQ(out, c.expected) << c.stored;
            // This runs only for shortened cases. The "E-400" text must stay out of it, because
            // std::stod may throw for a value out of range.
            EXPECT_EQ(std::stod(out), std::stod(c.stored)) << c.stored;  // the value is kept
        } else {
            // A refusal must leave the output untouched, with no partly written digits.
            EXPECT_EQ(out, "") << c.stored;
        }
    }
}

}  // namespace
}  // namespace quorvane
