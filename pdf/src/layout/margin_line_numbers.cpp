#include "layout/margin_line_numbers.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <string_view>
#include <utility>

#include "layout/text_measures.hpp"

namespace folioscope {

namespace {

// A margin ruler holds at least this many numbered lines on a page.
constexpr std::size_t kFewestLineNumbers = 10;
// A line number has at most this many digits.
constexpr std::size_t kLongestNumber = 3;
// Text this many points above or below the column's first or last number
// still stands at its heights (a title set on the last number's line).
constexpr float kHeightSlack = 1.0f;

// The length of a printer's mark at the front of `text`: an upper-case
// letter, or one followed by a lower-case letter ("S", "R", "Co").
std::size_t front_mark_length(std::string_view text) {
    if (text.empty() || text[0] < 'A' || text[0] > 'Z') return 0;
    return text.size() > 1 && text[1] >= 'a' && text[1] <= 'z' ? 2 : 1;
}

// The same at the back of `text` ("32S", "17Co").
std::size_t back_mark_length(std::string_view text) {
    const std::size_t n = text.size();
    if (n >= 2 && text[n - 2] >= 'A' && text[n - 2] <= 'Z' && text[n - 1] >= 'a' && text[n - 1] <= 'z') return 2;
    return n >= 1 && text[n - 1] >= 'A' && text[n - 1] <= 'Z' ? 1 : 0;
}

// The number of an item that holds one: one to three digits, with at most
// one printer's mark before or after them.
std::optional<int> line_number_of(const TextItem& item) {
    if (item.kind != TextItemKind::Text) return std::nullopt;
    std::string_view text = trim(item.text);
    if (const std::size_t mark = front_mark_length(text)) {
        text.remove_prefix(mark);
    } else {
        text.remove_suffix(back_mark_length(text));
    }
    if (text.empty() || text.size() > kLongestNumber) return std::nullopt;
    int value = 0;
    for (const char c : text) {
        if (!is_ascii_digit(c)) return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

struct Candidate {
    std::size_t index = 0;
    int number = 0;
};

// The candidates that share the most common edge, left or right, rounded to
// a point.
std::vector<Candidate> largest_aligned_set(const std::vector<TextItem>& items, const std::vector<Candidate>& candidates) {
    std::map<std::pair<bool, long>, std::vector<Candidate>> by_edge;
    for (const Candidate& candidate : candidates) {
        const TextItem& item = items[candidate.index];
        by_edge[{false, std::lround(item.x)}].push_back(candidate);
        if (item.width > 0.0f) by_edge[{true, std::lround(item.x + item.width)}].push_back(candidate);
    }
    std::vector<Candidate> best;
    for (auto& [edge, set] : by_edge) {
        if (set.size() > best.size()) best = std::move(set);
    }
    return best;
}

// Read from the top down, the numbers count up by one from 1, as a ruler
// that starts afresh on every page does.
bool counts_up_from_the_top(const std::vector<TextItem>& items, std::vector<Candidate>& column) {
    std::stable_sort(column.begin(), column.end(), [&](const Candidate& a, const Candidate& b) {
        return total_less(items[b.index].y, items[a.index].y);
    });
    if (column.front().number != 1) return false;
    for (std::size_t i = 1; i < column.size(); ++i) {
        if (column[i].number != column[i - 1].number + 1) return false;
    }
    return true;
}

// Every other text item at the column's heights lies wholly right of the
// column, or wholly left of it.
bool beside_the_text(const std::vector<TextItem>& items, const std::vector<Candidate>& column) {
    std::vector<bool> in_column(items.size(), false);
    float left = items[column.front().index].x;
    float right = left;
    float top = items[column.front().index].y;
    float bottom = top;
    for (const Candidate& candidate : column) {
        const TextItem& item = items[candidate.index];
        in_column[candidate.index] = true;
        left = std::min(left, item.x);
        right = std::max(right, item.x + std::max(item.width, 0.0f));
        top = std::max(top, item.y);
        bottom = std::min(bottom, item.y);
    }
    bool any_right = false;
    bool any_left = false;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const TextItem& item = items[i];
        if (in_column[i] || item.kind != TextItemKind::Text) continue;
        if (item.y > top + kHeightSlack || item.y < bottom - kHeightSlack) continue;
        if (trim(item.text).empty()) continue;
        if (item.x >= right) {
            any_right = true;
        } else if (item.x + std::max(item.width, 0.0f) <= left) {
            any_left = true;
        } else {
            return false;
        }
    }
    return any_right != any_left;
}

}  // namespace

void drop_margin_line_numbers(std::vector<TextItem>& page_items) {
    std::vector<Candidate> candidates;
    for (std::size_t i = 0; i < page_items.size(); ++i) {
        if (const auto number = line_number_of(page_items[i])) candidates.push_back({i, *number});
    }
    if (candidates.size() < kFewestLineNumbers) return;
    std::vector<Candidate> column = largest_aligned_set(page_items, candidates);
    if (column.size() < kFewestLineNumbers || !counts_up_from_the_top(page_items, column)) return;
    if (!beside_the_text(page_items, column)) return;
    std::vector<bool> dropped(page_items.size(), false);
    for (const Candidate& candidate : column) dropped[candidate.index] = true;
    remove_marked_items(page_items, dropped);
}

}  // namespace folioscope
