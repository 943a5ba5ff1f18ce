#pragma once
// Number formats of spreadsheet cell styles: their classification into the
// few kinds that change how a value is shown, and the fixed-point writing of
// numbers that the style-aware cell text relies on.
#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/limits.hpp"

namespace quorvane {

// The kind of a number format, with what writing a value needs to know.
struct NumberFormat {
    enum class Kind : std::uint8_t { Date, Percent, Currency, Number, General };
    // The unit an elapsed-time tag counts in full ("[h]:mm" counts hours).
    enum class Elapsed : std::uint8_t { None, Hours, Minutes, Seconds };
    Kind kind = Kind::General;
    bool has_time = false;      // Date
    bool has_seconds = false;   // Date
    bool thousands = false;     // Currency, Number
    std::uint64_t decimals = 0; // Percent, Currency, Number
    // Currency: the symbol written in the code ("[$€-407]" gives "€");
    // "$" when the code names none.
    std::string currency_symbol;
    // Date: the code has no day, month or year part, so the time is written alone.
    bool time_only = false;
    // Date, time only: the code shows minutes (what follows an elapsed hour count).
    bool has_minutes = false;
    Elapsed elapsed = Elapsed::None;  // Date, time only
    // Date, time only, no elapsed tag: the units of the time of day the code
    // shows, in its order, each once ("mm:ss" shows minutes, then seconds).
    enum class TimeUnit : std::uint8_t { Hours, Minutes, Seconds };
    std::array<TimeUnit, 3> time_units{};
    std::uint8_t time_unit_count = 0;

    static NumberFormat general() { return {}; }
    static NumberFormat date(bool time, bool seconds) {
        return {Kind::Date, time, seconds, false, 0, {}};
    }
    static NumberFormat time(bool minutes, bool seconds, Elapsed elapsed = Elapsed::None) {
        return {Kind::Date, true, seconds, false, 0, {}, true, minutes, elapsed};
    }
    static NumberFormat time_of_day(std::initializer_list<TimeUnit> units) {
        NumberFormat format = time(false, false);
        for (TimeUnit unit : units) format.add_time_unit(unit);
        return format;
    }
    // Adds a unit to a time of day, once: the first place it is named counts.
    void add_time_unit(TimeUnit unit) {
        for (std::uint8_t i = 0; i < time_unit_count; ++i)
            if (time_units[i] == unit) return;
        time_units[time_unit_count++] = unit;
        has_minutes = has_minutes || unit == TimeUnit::Minutes;
        has_seconds = has_seconds || unit == TimeUnit::Seconds;
    }
    static NumberFormat percent(std::uint64_t d) { return {Kind::Percent, false, false, false, d, {}}; }
    static NumberFormat currency(bool t, std::uint64_t d, std::string symbol = "$") {
        return {Kind::Currency, false, false, t, d, std::move(symbol)};
    }
    static NumberFormat number(bool t, std::uint64_t d) { return {Kind::Number, false, false, t, d, {}}; }
    bool operator==(const NumberFormat&) const = default;
};

// The custom number formats of a workbook: numFmtId to formatCode.
using NumberFormatCodes = std::unordered_map<std::uint32_t, std::string>;

// The most decimals a format may ask for; more are written as this many.
inline constexpr std::uint64_t kMaxFormatDecimals = limits::number_format_decimals;

// The code of a built-in number format id, or empty when the id has none.
std::string_view builtin_format_code(std::uint32_t id);

// Classifies the format of `id`: a custom code overrides the built-in one.
NumberFormat classify_number_format(const NumberFormatCodes& codes, std::uint32_t id);
// Classifies a format code directly (the id still decides the built-in dates).
NumberFormat classify_format_code(std::uint32_t id, std::string_view code);

// The date and time parts of a code's first section, when it is a date or
// time code: one holding a day, month, year, hour, minute or second part (an
// elapsed tag or AM/PM counts) and no digit placeholder outside a fraction of
// seconds. None for any other code.
std::optional<NumberFormat> date_time_format_of(std::string_view code);

// Drops quoted text, bracketed sections and backslash escapes from a code.
std::string strip_format_literals(std::string_view code);
// Digit placeholders ("0" or "#") right after the first "." of the first section.
std::uint64_t count_format_decimals(std::string_view code);
// True when a lower-cased code holds an hour token.
bool has_hour_token(std::string_view lowered_code);
// The currency symbol a code names in a "[$sym-locale]" section, or "$".
std::string currency_symbol_of(std::string_view code);

// "1234567" -> "1,234,567"; texts of three characters or less are unchanged.
std::string group_thousands(std::string_view digits);
// Appends `value` in plain decimal notation with exactly `decimals` digits
// after the point (correctly rounded, ties to even), optionally grouped.
void append_fixed(std::string& out, double value, std::uint64_t decimals, bool thousands);
std::string format_fixed(double value, std::uint64_t decimals, bool thousands);

// True when the serial day number names a day of the years 1 to 9999 (a
// finite value); anything else cannot be shown as a date.
bool is_date_serial(double serial, bool date1904);

// False for a serial of the 1900 date system whose day (after rounding to the
// second) is day 0: the spreadsheet shows it as "0 January 1900", a day no
// calendar has, so no date can stand for it. True for every other serial.
bool names_a_day(double serial, bool date1904);

// Appends the date (and time) text of a serial day number: "2024-01-01",
// "2024-01-01 18:00" or "2024-01-01 18:00:05".
void append_serial_date(std::string& out, double serial, bool date1904, bool has_time,
                        bool has_seconds);
// Appends the text of a serial under a Date format: the date (and time) as
// above, the time of day alone ("13:45", "13:45:30") for a time format, or
// the whole count of an elapsed unit ("30:05" for "[h]:mm").
void append_date_time(std::string& out, double serial, bool date1904, const NumberFormat& format);

// A number written as stored ("0.96299999999999997") with 16 or more
// significant digits, when fewer digits read back as the
// same double: appends those digits ("0.963") in the notation of the stored
// text (exponent form stays exponent form) and returns true. Returns false,
// appending nothing, for every other text, integers included.
bool append_shortest_stored_number(std::string& out, std::string_view stored);

}  // namespace quorvane
