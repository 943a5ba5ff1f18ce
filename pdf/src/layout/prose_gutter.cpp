#include "layout/prose_gutter.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "layout/gutter_crossings.hpp"
#include "layout/text_measures.hpp"

namespace folioscope {

namespace {

// Items within this many points of height stand on one row.
constexpr float kRowTolerance = 3.0f;
// A part of a row holding at least this many characters is a line of text.
constexpr std::size_t kLineCharacters = 20;
// Each block holds at least this many lines of text...
constexpr std::size_t kMinBlockLines = 8;
// ...its widest line is at least this wide in points...
constexpr float kMinBlockWidth = 120.0f;
// ...at least this share of its lines reach this share of the widest...
constexpr float kMinFullLineShare = 0.6f;
constexpr float kFullLineWidthShare = 0.6f;
// ...and at least this share of its lines end inside a sentence, which runs
// on into the next line: a table's or a form's cells end where their text
// does, a column of running text mostly does not.
constexpr float kMinRunOnShare = 0.5f;
// A row set larger than this multiple of the blocks' size is a heading or
// a running head, no line of their text.
constexpr float kMaxBodySizeFactor = 1.2f;
// The channel is at least this many of the text's font sizes wide: a
// justified word gap stays narrower.
constexpr float kMinChannelSizes = 0.6f;

// The part of one row on one side of the channel: the edges of the items
// placed there, and the extent of its text, estimated for the pieces of
// lines joined over the gutter.
struct RowPart {
    float left = std::numeric_limits<float>::infinity();
    float right = -std::numeric_limits<float>::infinity();
    float text_left = std::numeric_limits<float>::infinity();
    float text_right = -std::numeric_limits<float>::infinity();
    float size = 0.0f;  // the largest font size set on this side
    std::size_t characters = 0;
    std::string_view last_text;

    bool empty() const { return !(left <= right); }
    float width() const { return text_right - text_left; }

    void add(const TextItem& item) {
        left = std::fmin(left, item.x);
        right = std::fmax(right, ink_right_end(item));
        add_text(item.x, ink_right_end(item), item.text);
    }

    // Text whose place is only estimated: it counts for the lines, not for
    // the channel's edges.
    void add_text(float x, float end, std::string_view text) {
        characters += char_count(trim(text));
        if (!(x < text_right)) last_text = text;
        text_left = std::fmin(text_left, x);
        text_right = std::fmax(text_right, end);
    }
};

// The run of two or more spaces nearest `at`, when the item reaches over
// `at` and holds such a run: two lines on one baseline joined over the
// gutter into one item.
std::optional<WideGap> joined_over(const TextItem& item, float at) {
    if (!(item.x < at && ink_right_end(item) > at)) return std::nullopt;
    return wide_gap_nearest(item, at);
}

struct Row {
    float y = 0.0f;
    float size = 0.0f;
    RowPart sides[2];
};

bool is_text_line(const RowPart& part) { return part.characters >= kLineCharacters; }

// Whether the text ends a sentence (or a heading or a label ending in a colon).
bool ends_a_sentence(std::string_view text) {
    const auto t = trim(text);
    if (t.empty()) return true;
    const char last = t.back();
    return last == '.' || last == '!' || last == '?' || last == ':';
}

// The rows of the items from the top down, each split at `near_x` by the
// items' centres.
std::vector<Row> rows_split_at(const std::vector<const TextItem*>& by_y, float near_x) {
    std::vector<Row> rows;
    for (const TextItem* item : by_y) {
        if (rows.empty() || !(std::fabs(rows.back().y - item->y) < kRowTolerance)) {
            rows.push_back(Row{item->y, 0.0f, {}});
        }
        Row& row = rows.back();
        row.size = std::fmax(row.size, item->font_size);
        if (const auto joint = joined_over(*item, near_x)) {
            const std::string_view text = item->text;
            row.sides[0].add_text(item->x, joint->start_x, text.substr(0, joint->start));
            row.sides[1].add_text(joint->end_x, ink_right_end(*item), text.substr(joint->end));
            for (RowPart& side : row.sides) side.size = std::fmax(side.size, item->font_size);
            continue;
        }
        RowPart& side = row.sides[centre_x(*item) > near_x ? 1 : 0];
        side.add(*item);
        side.size = std::fmax(side.size, item->font_size);
    }
    return rows;
}

// Whether the lines of one side, rows [first, last), read as running text.
bool side_reads_as_running_text(const std::vector<Row>& rows, std::size_t first, std::size_t last, int side) {
    std::size_t lines = 0;
    std::size_t run_on = 0;
    float widest = 0.0f;
    for (std::size_t k = first; k < last; ++k) {
        const RowPart& part = rows[k].sides[side];
        if (!is_text_line(part)) continue;
        ++lines;
        widest = std::fmax(widest, part.width());
        if (!ends_a_sentence(part.last_text)) ++run_on;
    }
    if (lines < kMinBlockLines || !(widest >= kMinBlockWidth)) return false;
    std::size_t full = 0;
    for (std::size_t k = first; k < last; ++k) {
        const RowPart& part = rows[k].sides[side];
        if (is_text_line(part) && part.width() >= kFullLineWidthShare * widest) ++full;
    }
    const auto count = static_cast<float>(lines);
    return static_cast<float>(full) >= kMinFullLineShare * count &&
           static_cast<float>(run_on) >= kMinRunOnShare * count;
}

// The rows [first, last) from the highest to the lowest row where both
// sides' lines of text overlap in height: the rows beside one another.
std::pair<std::size_t, std::size_t> rows_beside(const std::vector<Row>& rows) {
    std::size_t first[2] = {rows.size(), rows.size()};
    std::size_t last[2] = {0, 0};
    for (std::size_t k = 0; k < rows.size(); ++k) {
        for (int side = 0; side < 2; ++side) {
            if (!is_text_line(rows[k].sides[side])) continue;
            first[side] = std::min(first[side], k);
            last[side] = k + 1;
        }
    }
    return {std::max(first[0], first[1]), std::min(last[0], last[1])};
}

// Whether the part is a line of text set at the blocks' size. Each side is
// judged by its own sizes: a heading opening one column stands level with
// the other column's first line of text.
bool is_body_line(const Row& row, int side, float body_size) {
    const RowPart& part = row.sides[side];
    return is_text_line(part) && !(part.size > kMaxBodySizeFactor * body_size);
}

// The height of the blocks' first line of text at their size: above it
// stand only headings, a running head and short pieces (+infinity when no
// row holds such a line).
float text_top(const std::vector<Row>& rows, float body_size) {
    for (const Row& row : rows) {
        if (is_body_line(row, 0, body_size) || is_body_line(row, 1, body_size)) return row.y;
    }
    return std::numeric_limits<float>::infinity();
}

// The channel near `near_x` between the items (from the top down).
std::optional<ProseChannel> channel_near(const std::vector<const TextItem*>& by_y, float near_x) {
    const std::vector<Row> rows = rows_split_at(by_y, near_x);
    const auto [first, last] = rows_beside(rows);
    if (first >= last) return std::nullopt;
    ColumnSpan channel{-std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity()};
    std::vector<float> sizes;
    for (std::size_t k = first; k < last; ++k) {
        const Row& row = rows[k];
        if (!row.sides[0].empty()) channel.left = std::fmax(channel.left, row.sides[0].right);
        if (!row.sides[1].empty()) channel.right = std::fmin(channel.right, row.sides[1].left);
        sizes.push_back(row.size);
    }
    const auto middle = sizes.begin() + static_cast<std::ptrdiff_t>(sizes.size() / 2);
    std::nth_element(sizes.begin(), middle, sizes.end(), TotalLess{});
    if (!(channel.right - channel.left >= kMinChannelSizes * *middle)) return std::nullopt;
    if (!side_reads_as_running_text(rows, first, last, 0) || !side_reads_as_running_text(rows, first, last, 1)) {
        return std::nullopt;
    }
    return ProseChannel{channel, text_top(rows, *middle)};
}

}  // namespace

std::optional<ProseChannel> clear_prose_gutter(std::span<const TextItem* const> items,
                                               std::span<const float> candidates) {
    std::vector<const TextItem*> by_y(items.begin(), items.end());
    std::erase_if(by_y, [](const TextItem* item) { return std::isnan(item->y) || trim(item->text).empty(); });
    sort_stably(by_y.begin(), by_y.end(), [](const TextItem* a, const TextItem* b) { return total_less(b->y, a->y); });
    std::optional<ProseChannel> widest;
    const auto width = [](const ProseChannel& found) { return found.channel.right - found.channel.left; };
    for (const float near_x : candidates) {
        const auto found = channel_near(by_y, near_x);
        if (found && (!widest || width(*found) > width(*widest))) widest = found;
    }
    return widest;
}

}  // namespace folioscope
