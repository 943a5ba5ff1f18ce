#include "tables/cell_lines.hpp"

#include <cmath>
#include <optional>

#include "core/utf8.hpp"
#include "layout/text_measures.hpp"

namespace folioscope {

namespace {

// Items whose baselines differ by less than this share of the size sit on
// one line of the cell.
constexpr float kSameLineShare = 0.5f;

std::optional<char32_t> first_code_point(std::string_view text) {
    if (text.empty()) return std::nullopt;
    std::size_t pos = 0;
    return next_code_point(text, pos);
}

// The code point before the final byte of `text` (a "-").
std::optional<char32_t> code_point_before_last(std::string_view text) {
    std::size_t start = text.size() - 1;
    if (start == 0) return std::nullopt;
    std::size_t lead = start - 1;
    while (lead > 0 && quorvane::is_utf8_continuation(text[lead])) --lead;
    std::size_t pos = lead;
    return next_code_point(text, pos);
}

}  // namespace

bool ends_with_hyphenated_letter(std::string_view text) {
    if (text.size() < 2 || text.back() != '-') return false;
    const std::optional<char32_t> before = code_point_before_last(text);
    return before && is_letter_char(*before);
}

void append_cell_line(std::string& cell, std::string_view line) {
    const std::optional<char32_t> first = first_code_point(line);
    const bool joins = ends_with_hyphenated_letter(cell) && first && is_letter_char(*first);
    if (!cell.empty() && !joins) cell += ' ';
    cell += line;
}

bool starts_cell_line(const TextItem& previous, const TextItem& next) {
    return std::fabs(next.y - previous.y) > kSameLineShare * previous.font_size;
}

}  // namespace folioscope
