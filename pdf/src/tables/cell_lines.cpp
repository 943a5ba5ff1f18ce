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

}  // namespace

bool ends_with_hyphenated_letter(std::string_view text) {
    if (text.size() < 2 || text.back() != '-') return false;
    const std::optional<char32_t> before = quorvane::last_code_point(text.substr(0, text.size() - 1));
    return before && is_letter_char(*before);
}

void append_cell_line(std::string& cell, std::string_view line) {
    const std::optional<char32_t> first = quorvane::first_code_point(line);
    const bool joins = ends_with_hyphenated_letter(cell) && first && is_letter_char(*first);
    if (!cell.empty() && !joins) cell += ' ';
    cell += line;
}

bool starts_cell_line(const TextItem& previous, const TextItem& next) {
    return std::fabs(next.y - previous.y) > kSameLineShare * previous.font_size;
}

}  // namespace folioscope
