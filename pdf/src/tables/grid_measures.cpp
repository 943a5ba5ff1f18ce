/*
 * Measures a grid of cell texts and trims its columns. A cell counts as filled when trimming
 * leaves something, and the row, column and share measures all rest on that test. The flags from
 * content_columns feed content_column_span, whose result tells keep_columns what to cut.
 */
#include "grid_measures.hpp"

#include <algorithm>

#include "layout/text_measures.hpp"

namespace folioscope {

bool is_filled_text(const std::string& text) { return !trim(text).empty(); }

std::size_t count_content_rows(const CellGrid& cells) {
    return static_cast<std::size_t>(std::count_if(cells.begin(), cells.end(), [](const auto& row) {
        return std::any_of(row.begin(), row.end(), is_filled_text);
    }));
}

std::vector<bool> content_columns(const CellGrid& cells, std::size_t column_count) {
    std::vector<bool> content(column_count, false);
    for (const auto& row : cells) {
        // Cells beyond column_count are ignored; a short row leaves the remaining flags as they
        // were.
        for (std::size_t k = 0; k < row.size() && k < column_count; ++k) {
            if (!content[k] && is_filled_text(row[k])) content[k] = true;
        }
    }
    return content;
}

float filled_share(const CellGrid& cells, std::size_t row_bands, std::size_t column_bands) {
    std::size_t filled = 0;
    for (const auto& row : cells) filled += static_cast<std::size_t>(std::count_if(row.begin(), row.end(), is_filled_text));
    // Both band counts must be nonzero. Three filled cells in 2 x 3 bands give 0.5.
    return static_cast<float>(filled) / static_cast<float>(row_bands * column_bands);
}

std::size_t longest_cell(const CellGrid& cells) {
    std::size_t longest = 0;
    for (const auto& row : cells) {
        for (const auto& cell : row) longest = std::max(longest, cell.size());
    }
    return longest;
}

std::optional<ColumnSpanIndices> content_column_span(const std::vector<bool>& content) {
    auto first = std::find(content.begin(), content.end(), true);
    if (first == content.end()) return std::nullopt;
    auto last = std::find(content.rbegin(), content.rend(), true);
    // Empty columns between the two ends stay in the span: flags 0,1,0,1,0 give first 1 and last 5
    // - 1 - 1 = 3.
    return ColumnSpanIndices{static_cast<std::size_t>(first - content.begin()),
                             static_cast<std::size_t>(content.rend() - last - 1)};
}

void keep_columns(CellGrid& cells, ColumnSpanIndices span) {
    for (auto& row : cells) {
        // The tail goes first, while span.last still matches the row's positions; erasing the
        // front would shift them.
        if (span.last + 1 < row.size()) row.erase(row.begin() + static_cast<std::ptrdiff_t>(span.last + 1), row.end());
        row.erase(row.begin(), row.begin() + static_cast<std::ptrdiff_t>(std::min(span.first, row.size())));
    }
}

std::vector<float> midpoints(std::span<const float> values) {
    std::vector<float> result;
    // Without this, size() - 1 would wrap around for an empty list.
    if (values.size() < 2) return result;
    result.reserve(values.size() - 1);
    for (std::size_t i = 0; i + 1 < values.size(); ++i) result.push_back((values[i] + values[i + 1]) * 0.5f);
    return result;
}

}  // namespace folioscope
