// The date and time parts of number-format codes: which codes show a date or
// a time, and whether they show a day, month or year at all.
#include <algorithm>
#include <vector>

#include "xlsx/number_format.hpp"

namespace quorvane {

namespace {

enum class Part : std::uint8_t {
    Year,
    Month,  // a run of "m"; minutes when it stands next to an hour or a second
    Day,
    Hour,
    Minute,
    Second,
    ElapsedHours,
    ElapsedMinutes,
    ElapsedSeconds,
    AmPm,
};

struct Token {
    Part part;
    std::size_t letters;  // the length of the run ("mmm" is always a month)
};

// An "m" run of at most this many letters may be minutes; "mmm" names a month.
constexpr std::size_t kLongestMinuteRun = 2;

struct SectionScan {
    std::vector<Token> tokens;
    bool has_placeholder = false;  // "0" or "#" outside a fraction of seconds
};

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::optional<Part> part_of_letter(char lowered) {
    switch (lowered) {
        case 'y': return Part::Year;
        case 'm': return Part::Month;
        case 'd': return Part::Day;
        case 'h': return Part::Hour;
        case 's': return Part::Second;
        default: return std::nullopt;
    }
}

// "[h]", "[mm]", "[ss]": one of h, m or s repeated; any other bracketed text
// (a colour, a locale, a condition) is no part.
std::optional<Part> elapsed_tag(std::string_view inside) {
    if (inside.empty()) return std::nullopt;
    const char letter = ascii_lower(inside[0]);
    for (char c : inside) {
        if (ascii_lower(c) != letter) return std::nullopt;
    }
    switch (letter) {
        case 'h': return Part::ElapsedHours;
        case 'm': return Part::ElapsedMinutes;
        case 's': return Part::ElapsedSeconds;
        default: return std::nullopt;
    }
}

bool is_seconds(Part part) { return part == Part::Second || part == Part::ElapsedSeconds; }
bool is_hours(Part part) { return part == Part::Hour || part == Part::ElapsedHours; }

bool starts_with_am_pm(std::string_view text) {
    constexpr std::string_view kAmPm = "am/pm";
    if (text.size() < kAmPm.size()) return false;
    for (std::size_t i = 0; i < kAmPm.size(); ++i) {
        if (ascii_lower(text[i]) != kAmPm[i]) return false;
    }
    return true;
}

// Reads the parts of one section, skipping quoted text, escaped characters,
// the character after "_" (a space as wide as it) or "*" (a fill) and
// bracketed tags other than the elapsed ones.
SectionScan scan_section(std::string_view section) {
    SectionScan scan;
    bool after_seconds = false;  // the previous thing read was a seconds part
    bool in_fraction = false;    // inside the "0" digits after "ss."
    std::size_t i = 0;
    while (i < section.size()) {
        const char c = ascii_lower(section[i]);
        const bool fraction_digit = in_fraction && c == '0';
        in_fraction = fraction_digit || (after_seconds && c == '.');
        after_seconds = false;
        if (fraction_digit) {
            ++i;
        } else if (c == '\\' || c == '_' || c == '*') {
            i += 2;
        } else if (c == '"') {
            const auto close = section.find('"', i + 1);
            i = close == std::string_view::npos ? section.size() : close + 1;
        } else if (c == '[') {
            const auto close = section.find(']', i + 1);
            if (close == std::string_view::npos) break;  // the rest is inside the tag
            if (const auto part = elapsed_tag(section.substr(i + 1, close - i - 1))) {
                scan.tokens.push_back({*part, close - i - 1});
                after_seconds = is_seconds(*part);
            }
            i = close + 1;
        } else if (c == '0' || c == '#') {
            scan.has_placeholder = true;
            ++i;
        } else if (starts_with_am_pm(section.substr(i))) {
            scan.tokens.push_back({Part::AmPm, 5});
            i += 5;
        } else if (const auto part = part_of_letter(c)) {
            std::size_t end = i + 1;
            while (end < section.size() && ascii_lower(section[end]) == c) ++end;
            scan.tokens.push_back({*part, end - i});
            after_seconds = is_seconds(*part);
            i = end;
        } else {
            ++i;
        }
    }
    return scan;
}

// "m" or "mm" right after an hour or right before a second is minutes.
void resolve_minutes(std::vector<Token>& tokens) {
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i].part != Part::Month || tokens[i].letters > kLongestMinuteRun) continue;
        const bool after_hour = i > 0 && is_hours(tokens[i - 1].part);
        const bool before_second = i + 1 < tokens.size() && is_seconds(tokens[i + 1].part);
        if (after_hour || before_second) tokens[i].part = Part::Minute;
    }
}

// A time of day shows the units its code names, in the code's order; a code
// that names none (an AM/PM marker alone) shows hours and minutes.
NumberFormat time_of_day_format(const std::vector<Token>& tokens) {
    using Unit = NumberFormat::TimeUnit;
    NumberFormat format = NumberFormat::time_of_day({});
    for (const Token& token : tokens) {
        if (token.part == Part::Hour) format.add_time_unit(Unit::Hours);
        if (token.part == Part::Minute) format.add_time_unit(Unit::Minutes);
        if (token.part == Part::Second) format.add_time_unit(Unit::Seconds);
    }
    if (format.time_unit_count == 0) return NumberFormat::time_of_day({Unit::Hours, Unit::Minutes});
    return format;
}

}  // namespace

std::optional<NumberFormat> date_time_format_of(std::string_view code) {
    SectionScan scan = scan_section(code.substr(0, code.find(';')));
    if (scan.has_placeholder || scan.tokens.empty()) return std::nullopt;
    resolve_minutes(scan.tokens);
    const auto has = [&](Part part) {
        return std::any_of(scan.tokens.begin(), scan.tokens.end(),
                           [&](const Token& token) { return token.part == part; });
    };
    const bool seconds = has(Part::Second) || has(Part::ElapsedSeconds);
    if (has(Part::Year) || has(Part::Month) || has(Part::Day)) {
        return NumberFormat::date(has(Part::Hour) || has(Part::AmPm), has(Part::Second));
    }
    // The largest unit an elapsed tag names is counted in full.
    const NumberFormat::Elapsed elapsed = has(Part::ElapsedHours)     ? NumberFormat::Elapsed::Hours
                                          : has(Part::ElapsedMinutes) ? NumberFormat::Elapsed::Minutes
                                          : has(Part::ElapsedSeconds) ? NumberFormat::Elapsed::Seconds
                                                                      : NumberFormat::Elapsed::None;
    if (elapsed != NumberFormat::Elapsed::None) {
        return NumberFormat::time(has(Part::Minute) || has(Part::ElapsedMinutes), seconds, elapsed);
    }
    return time_of_day_format(scan.tokens);
}

}  // namespace quorvane
