// Classification of number-format codes.
#include <algorithm>
#include <array>

#include "xlsx/number_format.hpp"

namespace quorvane {

namespace {

struct BuiltinFormat {
    std::uint32_t id;
    std::string_view code;
};

// The codes that built-in ids stand for (ids 5-8, 23-44 and 48 have none).
constexpr std::array<BuiltinFormat, 23> kBuiltinFormats{{
    {0, "General"},    {1, "0"},           {2, "0.00"},          {3, "#,##0"},
    {4, "#,##0.00"},   {9, "0%"},          {10, "0.00%"},        {11, "0.00E+00"},
    {12, "# ?/?"},     {13, "# ?\?/??"},   {14, "mm-dd-yy"},     {15, "d-mmm-yy"},
    {16, "d-mmm"},     {17, "mmm-yy"},     {18, "h:mm AM/PM"},   {19, "h:mm:ss AM/PM"},
    {20, "h:mm"},      {21, "h:mm:ss"},    {22, "m/d/yy h:mm"},  {45, "mm:ss"},
    {46, "[h]:mm:ss"}, {47, "mmss.0"},     {49, "@"},
}};

bool contains(std::string_view text, std::string_view token) {
    return text.find(token) != std::string_view::npos;
}

// Ids that classify_format_code shows as dates even when their code does not read as one.
bool is_builtin_date_id(std::uint32_t id) {
    return (id >= 14 && id <= 22) || (id >= 45 && id <= 47);
}

std::string_view first_section(std::string_view code) {
    return code.substr(0, code.find(';'));
}

// Only ASCII letters matter to the tokens looked for, and no non-ASCII
// character lower-cases to one of them, so ASCII lower-casing suffices.
std::string ascii_lower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

}  // namespace

// An id without a code gives an empty view, which classify_number_format takes as the general
// format.
std::string_view builtin_format_code(std::uint32_t id) {
    for (const auto& entry : kBuiltinFormats) {
        if (entry.id == id) return entry.code;
    }
    return {};
}

// Leaves only the characters that act as format codes: [Red]0.0" kg" becomes 0.0. An opening
// bracket or quote that is never closed drops the rest of the code.
std::string strip_format_literals(std::string_view code) {
    std::string kept;
    kept.reserve(code.size());
    std::uint64_t depth = 0;
    bool in_quotes = false;
    for (std::size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        // Tested first, so an escaped quote or bracket changes neither in_quotes nor depth.
        if (c == '\\') {
            ++i;  // the escaped character goes too
        } else if (c == '"') {
            in_quotes = !in_quotes;
        } else if (c == '[') {
            if (!in_quotes) ++depth;
        } else if (c == ']' && !in_quotes && depth > 0) {
            --depth;
        } else if (c == ']' && in_quotes) {
            // dropped
        } else if (depth == 0 && !in_quotes) {
            kept.push_back(c);
        }
    }
    return kept;
}

// Counts the run of "0" and "#" right after the first point of the first section. "0.00E+00" gives
// 2, since the "E" ends the run, and a code without a point gives 0.
std::uint64_t count_format_decimals(std::string_view code) {
    const std::string stripped = strip_format_literals(first_section(code));
    const auto point = stripped.find('.');
    if (point == std::string::npos) return 0;
    std::uint64_t count = 0;
    for (std::size_t i = point + 1; i < stripped.size(); ++i) {
        if (stripped[i] != '0' && stripped[i] != '#') break;
        ++count;
    }
    return std::min(count, kMaxFormatDecimals);
}

bool has_hour_token(std::string_view lowered_code) { return contains(lowered_code, "h"); }

// Reads the symbol between "[$" and the next "-" or "]", so "[$EUR-407]" gives "EUR". A tag such
// as "[$-409]" has no symbol and the search goes on behind it; if none is found, the result is
// "$".
std::string currency_symbol_of(std::string_view code) {
    std::size_t from = 0;
    while (true) {
        const auto open = code.find("[$", from);
        if (open == std::string_view::npos) return "$";
        const auto start = open + 2;
        const auto end = code.find_first_of("-]", start);
        if (end == std::string_view::npos) return "$";
        if (end > start) return std::string(code.substr(start, end - start));
        from = end;
    }
}

// The order of the tests decides. Dates come first because "[$-409]d-mmm" contains a "$" and would
// otherwise be a currency. Percent and currency come before plain numbers because "0.00%" and
// "$#,##0" also contain digit placeholders.
NumberFormat classify_format_code(std::uint32_t id, std::string_view code) {
    if (auto date_time = date_time_format_of(code)) return *std::move(date_time);
    // Reached only when the code itself shows no date or time. Id 14 with the custom code "0.00"
    // ends here and becomes a date without a time.
    if (is_builtin_date_id(id)) {
        // A built-in date id keeps showing a date whatever custom code it is given.
        const std::string normalised = ascii_lower(strip_format_literals(first_section(code)));
        return NumberFormat::date(has_hour_token(normalised) || contains(normalised, "am/pm"),
                                  contains(normalised, "s"));
    }
    if (contains(code, "%")) return NumberFormat::percent(count_format_decimals(code));
    const bool thousands = contains(code, ",");
    if (contains(code, "$")) {
        return NumberFormat::currency(thousands, count_format_decimals(code),
                                      currency_symbol_of(code));
    }
    if (contains(code, "0") || contains(code, "#")) {
        return NumberFormat::number(thousands, count_format_decimals(code));
    }
    return NumberFormat::general();
}

NumberFormat classify_number_format(const NumberFormatCodes& codes, std::uint32_t id) {
    // A code from the workbook takes precedence over the built-in one for the same id. The id is
    // still passed on, since the built-in date ids affect the result.
    if (const auto found = codes.find(id); found != codes.end()) {
        return classify_format_code(id, found->second);
    }
    const std::string_view builtin = builtin_format_code(id);
    if (builtin.empty()) return NumberFormat::general();
    return classify_format_code(id, builtin);
}

}  // namespace quorvane
