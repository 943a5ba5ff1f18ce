// Date and time texts of spreadsheet serial day numbers in the 1900 and 1904
// date systems.
#include <cmath>
#include <cstdint>
#include <limits>

#include "xlsx/number_format.hpp"

namespace quorvane {

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;
// Serial day numbers of 1970-01-01 in the two date systems.
constexpr std::int64_t kEpoch1900 = 25569;
constexpr std::int64_t kEpoch1904 = 24107;

// Conversion to a 64-bit integer that saturates; not-a-number gives 0.
std::int64_t saturate_to_int64(double value) {
    if (std::isnan(value)) return 0;
    if (value >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
    if (value <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(value);
}

std::int64_t saturating_add(std::int64_t a, std::int64_t b) {
    std::int64_t sum;
    if (__builtin_add_overflow(a, b, &sum)) {
        return b > 0 ? std::numeric_limits<std::int64_t>::max()
                     : std::numeric_limits<std::int64_t>::min();
    }
    return sum;
}

struct CivilDate {
    __int128 year;
    unsigned month;
    unsigned day;
};

// Days after 1970-01-01 to the proleptic Gregorian calendar (the era-based
// algorithm), in 128-bit arithmetic so that no 64-bit day count overflows.
CivilDate civil_from_days(__int128 days) {
    days += 719468;
    const __int128 era = (days >= 0 ? days : days - 146096) / 146097;
    const auto day_of_era = static_cast<std::int64_t>(days - era * 146097);
    const std::int64_t year_of_era =
        (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    const std::int64_t day_of_year =
        day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    const std::int64_t shifted_month = (5 * day_of_year + 2) / 153;
    const auto day = static_cast<unsigned>(day_of_year - (153 * shifted_month + 2) / 5 + 1);
    const auto month = static_cast<unsigned>(shifted_month < 10 ? shifted_month + 3
                                                                 : shifted_month - 9);
    const __int128 year = year_of_era + era * 400 + (month <= 2 ? 1 : 0);
    return {year, month, day};
}

// The 1900 date system counts a 29 February 1900 that the calendar does not
// have (serial 60), as the spreadsheets that made it do: serials 1 to 59 name
// the day after the one the calendar count gives (serial 1 is 1900-01-01), and
// from serial 61 on the two agree. Serial 0 and earlier keep the calendar count.
constexpr std::int64_t kPhantomLeapDay1900 = 60;

CivilDate civil_from_serial_1900(std::int64_t days) {
    if (days == kPhantomLeapDay1900) return {1900, 2, 29};
    const bool before_phantom = days >= 1 && days < kPhantomLeapDay1900;
    return civil_from_days(static_cast<__int128>(days) - kEpoch1900 + (before_phantom ? 1 : 0));
}

void append_two_digits(std::string& out, std::int64_t value) {
    out.push_back(static_cast<char>('0' + value / 10));
    out.push_back(static_cast<char>('0' + value % 10));
}

// The year with at least four digits, a "-" before a negative one.
void append_year(std::string& out, __int128 year) {
    if (year < 0) {
        out.push_back('-');
        year = -year;
    }
    char digits[48];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + static_cast<int>(year % 10));
        year /= 10;
    } while (year > 0);
    for (int pad = count; pad < 4; ++pad) out.push_back('0');
    while (count > 0) out.push_back(digits[--count]);
}

}  // namespace

bool is_date_serial(double serial, bool date1904) {
    // Serial days of 0001-01-01 and of the day after 9999-12-31 in the 1900
    // system; the 1904 system counts 1462 days fewer.
    constexpr double kFirst1900 = -693593, kEnd1900 = 2958466, k1904Shift = 1462;
    const double shift = date1904 ? k1904Shift : 0;
    return std::isfinite(serial) && serial >= kFirst1900 - shift && serial < kEnd1900 - shift;
}

namespace {

struct SplitSerial {
    std::int64_t days;
    std::int64_t secs;  // 0 to 86399
};

// days = floor(serial); the rest as whole seconds, rounded halves away from
// zero, a full day carried into days.
SplitSerial split_serial(double serial) {
    std::int64_t days = saturate_to_int64(std::floor(serial));
    std::int64_t secs = saturate_to_int64(
        std::round((serial - static_cast<double>(days)) * static_cast<double>(kSecondsPerDay)));
    if (secs >= kSecondsPerDay) {
        days = saturating_add(days, 1);
        secs = 0;
    }
    if (secs < 0) secs = 0;
    return {days, secs};
}

void append_time_of_day(std::string& out, std::int64_t secs, bool has_seconds) {
    append_two_digits(out, secs / 3600);
    out.push_back(':');
    append_two_digits(out, (secs % 3600) / 60);
    if (!has_seconds) return;
    out.push_back(':');
    append_two_digits(out, secs % 60);
}

// The units a time-of-day format names, in its order: "mm:ss" of 12:45:30
// gives "45:30". Hours count the whole day (AM/PM formats keep 24 hours).
void append_clock(std::string& out, std::int64_t secs, const NumberFormat& format) {
    for (std::uint8_t i = 0; i < format.time_unit_count; ++i) {
        if (i > 0) out.push_back(':');
        switch (format.time_units[i]) {
            case NumberFormat::TimeUnit::Hours: append_two_digits(out, secs / 3600); break;
            case NumberFormat::TimeUnit::Minutes: append_two_digits(out, (secs % 3600) / 60); break;
            case NumberFormat::TimeUnit::Seconds: append_two_digits(out, secs % 60); break;
        }
    }
}

void append_count(std::string& out, __int128 count) {
    char digits[48];
    int size = 0;
    do {
        digits[size++] = static_cast<char>('0' + static_cast<int>(count % 10));
        count /= 10;
    } while (count > 0);
    while (size > 0) out.push_back(digits[--size]);
}

// The whole count of the elapsed unit, then the smaller units the format
// shows: "[h]:mm" of 30 h 5 min gives "30:05", "[mm]:ss" the whole minutes
// and the seconds. A negative duration gets a "-" before its magnitude.
void append_elapsed(std::string& out, double serial, const NumberFormat& format) {
    if (serial < 0) {
        out.push_back('-');
        serial = -serial;
    }
    const SplitSerial split = split_serial(serial);
    // 128 bits: a saturated day count times 86400 still fits.
    const __int128 total = static_cast<__int128>(split.days) * kSecondsPerDay + split.secs;
    const auto two_digits = [&](__int128 value) { append_two_digits(out, static_cast<std::int64_t>(value)); };
    switch (format.elapsed) {
        case NumberFormat::Elapsed::Hours:
            append_count(out, total / 3600);
            if (format.has_minutes) {
                out.push_back(':');
                two_digits((total % 3600) / 60);
            }
            break;
        case NumberFormat::Elapsed::Minutes:
            append_count(out, total / 60);
            break;
        case NumberFormat::Elapsed::Seconds:
            append_count(out, total);
            return;
        case NumberFormat::Elapsed::None: return;
    }
    if (!format.has_seconds) return;
    out.push_back(':');
    two_digits(total % 60);
}

}  // namespace

bool names_a_day(double serial, bool date1904) {
    return date1904 || split_serial(serial).days != 0;
}

void append_serial_date(std::string& out, double serial, bool date1904, bool has_time,
                        bool has_seconds) {
    const auto [days, secs] = split_serial(serial);
    const CivilDate date = date1904 ? civil_from_days(static_cast<__int128>(days) - kEpoch1904)
                                    : civil_from_serial_1900(days);
    append_year(out, date.year);
    out.push_back('-');
    append_two_digits(out, date.month);
    out.push_back('-');
    append_two_digits(out, date.day);
    if (!has_time) return;
    out.push_back(' ');
    append_time_of_day(out, secs, has_seconds);
}

void append_date_time(std::string& out, double serial, bool date1904, const NumberFormat& format) {
    if (!format.time_only) {
        append_serial_date(out, serial, date1904, format.has_time, format.has_seconds);
    } else if (format.elapsed != NumberFormat::Elapsed::None) {
        append_elapsed(out, serial, format);
    } else {
        append_clock(out, split_serial(serial).secs, format);
    }
}

}  // namespace quorvane
