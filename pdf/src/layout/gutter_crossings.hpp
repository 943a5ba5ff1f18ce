#pragma once
// Items that run across a column gutter only because the words of two
// columns' lines on one baseline were joined into one item, and the lines
// that do cross a gutter.
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "content/page_records.hpp"
#include "layout/layout_records.hpp"

namespace folioscope {

// The right end of the item's last visible character: a line that runs on
// into the next ends in the space between them, which covers no part of
// the page. Its width is the item's shared out evenly over its scalars.
float ink_right_end(const TextItem& item);

// Whether the text holds a run of two or more spaces between two words: the
// sign of a gap wider than a word space inside one item.
bool holds_wide_gap(std::string_view text);

// A run of two or more spaces inside an item's text: its bytes and the
// estimated x of its first and last-plus-one scalars (the item's width shared
// out evenly over its scalars).
struct WideGap {
    std::size_t start = 0;
    std::size_t end = 0;
    float start_x = 0.0f;
    float end_x = 0.0f;
};

// The run of two or more spaces between two words whose estimated start lies
// nearest `at`, if the text holds one.
std::optional<WideGap> wide_gap_nearest(const TextItem& item, float at);

// Whether the item is a line that crosses `boundary`: it reaches over it
// with visible text, holds no wide gap and runs along the page's lines.
bool crosses_as_a_line(const TextItem& item, float boundary);

// A gutter is clear when at most this many lines cross it: a title and a
// subtitle set across the columns.
inline constexpr std::size_t kMaxLinesAcrossGutter = 2;

// Cuts each item that reaches over a boundary between two of the `spans`
// (left to right) that no line crosses, at the run of two or more spaces
// whose estimated place lies nearest that boundary: a line that ends in the
// space before its next word, joined to the line of the next column beside
// it, holds the gutter there. The pieces keep the item's other fields; the
// left one ends at most at the boundary and the right one starts at least
// there. Items without such a run stay whole (a title set across the
// columns).
void cut_items_at_gutters(std::vector<TextItem>& items, std::span<const ColumnSpan> spans);

}  // namespace folioscope
