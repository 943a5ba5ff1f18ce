/*
 * Cuts one text item into copies, one for each run of consecutive words whose estimated middles
 * share a column. The item's width is spread evenly over its code points, so a word's place
 * follows from its character offset alone. Anything that would give a single piece comes back
 * empty instead, which tells the caller to keep the item whole.
 */
#include "tables/cell_pieces.hpp"

#include <algorithm>
#include <cstddef>
#include <string_view>

#include "core/utf8.hpp"

namespace folioscope {

namespace {

// A rule this far inside an item, in points, may part its words.
constexpr float kRuleInside = 2.0f;

std::size_t code_points(std::string_view text) {
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char byte) { return !quorvane::is_utf8_continuation(byte); }));
}

// The column holding x: the count of boundaries at or left of it.
std::size_t column_of(std::span<const float> columns, float x) {
    return static_cast<std::size_t>(std::upper_bound(columns.begin(), columns.end(), x) - columns.begin());
}

// Both bounds are strict: an item at x 100 with width 50 needs a rule between 102 and 148.
bool rule_inside(const TextItem& item, std::span<const float> columns) {
    return std::any_of(columns.begin(), columns.end(), [&](float x) {
        return x > item.x + kRuleInside && x < item.x + item.width - kRuleInside;
    });
}

}  // namespace

std::vector<TextItem> pieces_across_columns(const TextItem& item, std::span<const float> columns) {
    const std::string_view text = item.text;
    // The negated comparison turns away a NaN width too, and the space found here makes `total` at
    // least 1 for the division.
    if (!(item.width > 0.0f) || text.find(' ') == std::string_view::npos || !rule_inside(item, columns)) return {};
    const std::size_t total = code_points(text);
    const float per_point = item.width / static_cast<float>(total);
    std::vector<TextItem> pieces;
    std::size_t last_column = 0;
    std::size_t from = 0;
    std::size_t before = 0;  // code points before `from`
    while (from < text.size()) {
        const std::size_t space = text.find(' ', from);
        const std::size_t end = space == std::string_view::npos ? text.size() : space;
        const std::string_view word = text.substr(from, end - from);
        const std::size_t length = code_points(word);
        if (length > 0) {
            // "ab cd" at x 0 with width 50 gives 10 a character: "cd" starts at 30 and its middle
            // is 40, so a rule at 28 parts it from "ab", whose middle is 10.
            const float left = item.x + per_point * static_cast<float>(before);
            const float width = per_point * static_cast<float>(length);
            const std::size_t column = column_of(columns, left + 0.5f * width);
            if (pieces.empty() || column != last_column) {
                TextItem piece = item;
                piece.text = std::string(word);
                piece.x = left;
                piece.width = width;
                pieces.push_back(std::move(piece));
                last_column = column;
            } else {
                TextItem& open = pieces.back();
                open.text += ' ';
                open.text += word;
                open.width = left + width - open.x;
            }
        }
        // The space counts as a character even between doubled spaces, where the empty word adds
        // no piece but later words still shift right.
        before += length + (space == std::string_view::npos ? 0 : 1);
        from = end + 1;
    }
    if (pieces.size() < 2) return {};
    return pieces;
}

}  // namespace folioscope
