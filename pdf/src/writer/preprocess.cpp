#include "writer/preprocess.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "core/unicode_text.hpp"
#include "core/utf8.hpp"
#include "layout/text_measures.hpp"
#include "writer/text_chars.hpp"
#include "writer/line_text.hpp"
#include "writer/postprocess.hpp"

namespace folioscope {

namespace {

constexpr std::uint32_t kSmallestPageCount = 3;
constexpr std::size_t kAllCandidatePositions = 10;
constexpr std::size_t kEdgeBand = 5;
constexpr float kPositionMatch = 0.1f;
constexpr std::size_t kShortestKey = 10;
constexpr float kSpreadLimit = 0.05f;
constexpr std::size_t kNoticeBytes = 1000;  // the text of a page that may keep its running lines
// Line heights are grouped in steps of 1/kHeightSteps of a point: lines of one
// baseline differ by rounding noise only.
constexpr float kHeightSteps = 10.0f;
// The mean height range of the pages never counts as less than this, so the
// spread of a running line's height is never divided by almost nothing.
constexpr float kMinMeanExtent = 1.0f;
// A text repeats as a running line on at least this many pages...
constexpr std::size_t kMinRepeatPages = 3;
// ...and on at least this percentage of the pages.
constexpr std::size_t kRepeatPercent = 30;
// A line continues the line above it (one paragraph) when their sizes differ
// by at most this share of the size...
constexpr float kSameSizeShare = 0.05f;
// ...and it stands at most this many times its size below it: a usual line
// step, no paragraph gap.
constexpr float kMaxContinuationStep = 1.5f;
// A drop cap is set at least this many times the body size...
constexpr float kDropCapRatio = 2.5f;
// ...and its line holds at most this many bytes of text.
constexpr std::size_t kMaxDropCapBytes = 2;

struct PageExtent {
    float lowest = 0.0f;
    float highest = 0.0f;
};

using GroupKey = std::pair<std::uint32_t, std::int32_t>;

struct Candidates {
    std::set<std::uint32_t> pages;
    std::vector<float> ys;
};

// The lines of one page at one rounded height: grouped[begin] up to
// grouped[end] of the document shape.
struct LineGroup {
    GroupKey key;
    std::size_t begin = 0;
    std::size_t end = 0;
};

struct DocumentShape {
    std::map<std::uint32_t, PageExtent> extents;
    std::unordered_map<std::uint32_t, std::vector<float>> positions;  // ascending, distinct
    std::vector<std::size_t> grouped;  // line indices by group, ascending within each
    std::vector<LineGroup> groups;     // by key ascending
    float mean_extent = 1.0f;

    std::span<const std::size_t> members_of(const LineGroup& group) const {
        return std::span<const std::size_t>(grouped).subspan(group.begin, group.end - group.begin);
    }
};

// Lines grouped by page and height rounded to a tenth, the groups in key order.
void group_by_height(const std::vector<TextLine>& lines, DocumentShape& shape) {
    std::vector<std::pair<GroupKey, std::size_t>> keyed;
    keyed.reserve(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        keyed.push_back({{lines[i].page, text::saturating_round(lines[i].y * kHeightSteps)}, i});
    }
    std::sort(keyed.begin(), keyed.end());
    shape.grouped.reserve(keyed.size());
    for (std::size_t k = 0; k < keyed.size(); ++k) {
        if (k == 0 || keyed[k].first != keyed[k - 1].first) shape.groups.push_back({keyed[k].first, k, k});
        shape.grouped.push_back(keyed[k].second);
        shape.groups.back().end = k + 1;
    }
}

DocumentShape measure_shape(const std::vector<TextLine>& lines) {
    DocumentShape shape;
    // Lines come in runs of one page: the page's entries are looked up once
    // per run (map nodes stay put while others are added).
    PageExtent* page_extent = nullptr;
    std::vector<float>* page_positions = nullptr;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const TextLine& line = lines[i];
        if (i == 0 || lines[i - 1].page != line.page) {
            page_extent = &shape.extents.try_emplace(line.page, PageExtent{line.y, line.y}).first->second;
            page_positions = &shape.positions[line.page];
        }
        page_extent->lowest = std::min(page_extent->lowest, line.y);
        page_extent->highest = std::max(page_extent->highest, line.y);
        page_positions->push_back(line.y);
    }
    group_by_height(lines, shape);
    for (auto& [page, ys] : shape.positions) {
        std::sort(ys.begin(), ys.end(), text::total_less);
        ys.erase(std::unique(ys.begin(), ys.end(),
                             [](float a, float b) { return text::total_order_key(a) == text::total_order_key(b); }),
                 ys.end());
    }
    float sum = 0.0f;
    for (const auto& [page, extent] : shape.extents) sum += extent.highest - extent.lowest;
    float mean = sum / static_cast<float>(shape.extents.size());
    shape.mean_extent = (mean < kMinMeanExtent || std::isnan(mean)) ? kMinMeanExtent : mean;
    return shape;
}

// A position counts when its page has few positions or it lies among the
// five lowest (footers) or five highest (headers) of its page.
bool at_page_edge(const DocumentShape& shape, std::uint32_t page, float y) {
    const std::vector<float>& positions = shape.positions.at(page);
    const std::size_t n = positions.size();
    if (n <= kAllCandidatePositions) return true;
    // NaN positions sort to the ends and match nothing; between them the
    // differences to y ascend, so the first match is found by bisection.
    auto begin = std::find_if(positions.begin(), positions.end(), [](float p) { return !std::isnan(p); });
    auto end = std::find_if(positions.rbegin(), positions.rend(), [](float p) { return !std::isnan(p); }).base();
    if (begin >= end) return false;
    auto first = std::partition_point(begin, end, [y](float p) { return p - y <= -kPositionMatch; });
    if (first == end || !(std::fabs(*first - y) < kPositionMatch)) return false;
    const auto i = static_cast<std::size_t>(first - positions.begin());
    return i < kEdgeBand || i >= n - kEdgeBand;
}

// A line's height measured from the nearer edge of its page's box (Letter
// for a page without one): below the top edge in the upper half, above the
// bottom edge in the lower half. A header keeps its height so on pages of
// different sizes, where its distance from the page's foot changes.
float height_from_edge(float y, std::uint32_t page, const PageBoxes& boxes) {
    const auto found = boxes.find(page);
    const PageBox box = found != boxes.end() ? found->second : PageBox{};
    return y > (box.top + box.bottom) / 2.0f ? y - box.top : y - box.bottom;
}

bool usable_key(std::string_view key) { return key.size() >= kShortestKey && !is_repeated_char_text(key); }

bool stable_height(const std::vector<float>& ys, float mean_extent) {
    if (ys.size() < 2) return true;
    const float n = static_cast<float>(ys.size());
    float sum = 0.0f;
    for (float y : ys) sum += y;
    const float mean = sum / n;
    float squares = 0.0f;
    for (float y : ys) squares += (y - mean) * (y - mean);
    const float spread = std::sqrt(squares / n) / mean_extent;
    return spread < kSpreadLimit;
}

std::unordered_set<std::string> removal_keys(const std::unordered_map<std::string, Candidates>& candidates,
                                             std::size_t threshold, float mean_extent) {
    std::unordered_set<std::string> keys;
    for (const auto& [key, found] : candidates) {
        if (found.pages.size() >= threshold && !starts_like_markdown_block(key) && stable_height(found.ys, mean_extent)) {
            keys.insert(key);
        }
    }
    return keys;
}

// The plain text of a line, made only for the lines at a page edge: a copy
// of every line's text would double the memory a long document needs.
std::string plain_line_key(const TextLine& line) { return normalize_whitespace(line_text(line, false, false)); }

std::string group_key(std::span<const std::size_t> members, const std::vector<TextLine>& lines) {
    std::string joined;
    for (std::size_t i = 0; i < members.size(); ++i) {
        if (i > 0) joined += ' ';
        joined += line_text(lines[members[i]], false, false);
    }
    return normalize_whitespace(joined);
}

// Whether each line lies at its page's edge; a baseline group is at the
// edge when its first line is.
std::vector<bool> lines_at_edge(const DocumentShape& shape, const std::vector<TextLine>& lines) {
    std::vector<bool> at_edge(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) at_edge[i] = at_page_edge(shape, lines[i].page, lines[i].y);
    return at_edge;
}

std::size_t text_bytes(const TextLine& line) {
    std::size_t bytes = 0;
    for (const TextItem& item : line.items) bytes += item.text.size();
    return bytes;
}

// A running line is removed only from a page that keeps other body text: on
// a page whose lines are all marked (a notice of one or two lines repeated on
// every page) the marks are taken back. A page number is no body text; a
// table or an image is. Only a notice's worth of text comes back: pages that
// repeat more than that are the same page drawn again, kept once.
void keep_lines_of_pages_without_body(const std::vector<TextLine>& lines,
                                      const std::unordered_set<std::uint32_t>& pages_with_blocks,
                                      std::vector<bool>& marked) {
    struct PageText {
        bool has_body = false;
        std::size_t marked_bytes = 0;
    };
    std::unordered_map<std::uint32_t, PageText> pages;
    for (std::uint32_t page : pages_with_blocks) pages[page].has_body = true;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        PageText& page = pages[lines[i].page];
        if (marked[i]) {
            page.marked_bytes += text_bytes(lines[i]);
            continue;
        }
        if (page.has_body) continue;
        const std::string text = line_text(lines[i], false, false);
        page.has_body = !text::trim(text).empty() && !is_page_number_line(text);
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!marked[i]) continue;
        const PageText& page = pages[lines[i].page];
        if (!page.has_body && page.marked_bytes <= kNoticeBytes) marked[i] = false;
    }
}

struct LineShape {
    float size = 0.0f;
    float left = 0.0f;
    float right = 0.0f;
};

// The size of a line's first word and the span of its items.
std::optional<LineShape> shape_of(const TextLine& line) {
    std::optional<LineShape> shape;
    for (const TextItem& item : line.items) {
        if (text::trim(item.text).empty()) continue;
        if (!shape) {
            shape = LineShape{item.font_size, item.x, right_end(item)};
            continue;
        }
        shape->left = std::min(shape->left, item.x);
        shape->right = std::max(shape->right, right_end(item));
    }
    return shape;
}

// Whether `line` goes on with the paragraph of `above`: the same size, one
// usual line step below it, under its text.
bool continues(const TextLine& above, const TextLine& line) {
    if (above.page != line.page) return false;
    const auto upper = shape_of(above);
    const auto lower = shape_of(line);
    if (!upper || !lower || !(upper->size > 0.0f)) return false;
    if (!(std::fabs(upper->size - lower->size) <= kSameSizeShare * upper->size)) return false;
    const float step = above.y - line.y;
    if (!(step > 0.0f && step <= kMaxContinuationStep * upper->size)) return false;
    return lower->left < upper->right && lower->right > upper->left;
}

// A marked line that continues a line the page keeps is no running line: it
// is part of that line's paragraph (a source note that repeats on the last
// pages goes on from a first line that does not). The kept line must be one
// that could have been told from a running line: at the page edge, a text
// too short to compare ("ECB" above a running "Working Paper Series") keeps
// nothing. Lines are taken in reading order, so a kept line keeps the lines
// that go on from it in turn.
void keep_continuations_of_kept_lines(const std::vector<TextLine>& lines, const std::vector<bool>& at_edge,
                                      std::vector<bool>& marked) {
    for (std::size_t i = 1; i < lines.size(); ++i) {
        if (!marked[i] || marked[i - 1] || !continues(lines[i - 1], lines[i])) continue;
        if (at_edge[i - 1] && !usable_key(plain_line_key(lines[i - 1]))) continue;
        marked[i] = false;
    }
}

// A line at most this many of its sizes above a table's top row, or above a
// line stacked on the table, is stacked on the table.
constexpr float kMaxHeadingStep = 2.5f;

// Whether each line is stacked just above a table of its page: the lines
// from the table's top row upwards, each at most a short step above the
// last.
std::vector<bool> lines_stacked_on_tables(const std::vector<TextLine>& lines, const TableTopsByPage& table_tops) {
    std::vector<bool> stacked(lines.size(), false);
    // Lines come in runs of one page: each run is looked up once.
    std::unordered_map<std::uint32_t, std::vector<std::size_t>> by_page;
    std::vector<std::size_t>* members_of_page = nullptr;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i == 0 || lines[i].page != lines[i - 1].page) {
            members_of_page = table_tops.contains(lines[i].page) ? &by_page[lines[i].page] : nullptr;
        }
        if (members_of_page) members_of_page->push_back(i);
    }
    for (auto& [page, members] : by_page) {
        std::sort(members.begin(), members.end(), [&](std::size_t a, std::size_t b) { return lines[a].y < lines[b].y; });
        for (const float top : table_tops.at(page)) {
            float edge = top;
            for (const std::size_t i : members) {
                if (!(lines[i].y > edge)) continue;
                const auto shape = shape_of(lines[i]);
                if (!shape || !(lines[i].y - edge <= kMaxHeadingStep * shape->size)) break;
                stacked[i] = true;
                edge = lines[i].y;
            }
        }
    }
    return stacked;
}

// A repeated text that sits just above a table wherever it occurs ("[In
// thousands]", the first lines of column heads) is the table's heading,
// which a report repeats with the table on every page: no running line. A
// running header stands on pages without tables too.
void keep_headings_of_tables(const std::vector<TextLine>& lines,
                             std::span<const std::pair<std::size_t, const std::string*>> keyed_lines,
                             const TableTopsByPage& table_tops, std::vector<bool>& marked) {
    const auto on_table_page = [&](std::size_t i) { return marked[i] && table_tops.contains(lines[i].page); };
    if (std::none_of(keyed_lines.begin(), keyed_lines.end(), [&](const auto& keyed) { return on_table_page(keyed.first); })) {
        return;
    }
    const std::vector<bool> stacked = lines_stacked_on_tables(lines, table_tops);
    // Keys are held once by the candidates, so a key's address names it.
    std::unordered_set<const std::string*> headings;
    for (const auto& [i, key] : keyed_lines) {
        if (marked[i] && stacked[i]) headings.insert(key);
    }
    for (const auto& [i, key] : keyed_lines) {
        if (!stacked[i]) headings.erase(key);
    }
    for (const auto& [i, key] : keyed_lines) {
        if (headings.contains(key)) marked[i] = false;
    }
}

}  // namespace

std::string normalize_whitespace(std::string_view text) {
    std::string folded = text::single_spaced(text);
    std::string_view key = folded;
    while (!key.empty() && key.front() >= '0' && key.front() <= '9') key.remove_prefix(1);
    key = text::trim_start(key);
    while (!key.empty() && key.back() >= '0' && key.back() <= '9') key.remove_suffix(1);
    key = text::trim_end(key);
    // Cut the folded text down to the key in place.
    if (key.empty()) {
        folded.clear();
        return folded;
    }
    const auto start = static_cast<std::size_t>(key.data() - folded.data());
    const std::size_t size = key.size();
    folded.erase(start + size);
    folded.erase(0, start);
    return folded;
}

bool is_repeated_char_text(std::string_view text) {
    std::optional<char32_t> first = text::first_char(text);
    if (!first) return true;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t next = at + 1;
        while (next < text.size() && quorvane::is_utf8_continuation(text[next])) ++next;
        if (text::first_char(text.substr(at, next - at)) != first) return false;
        at = next;
    }
    return true;
}

bool starts_like_markdown_block(std::string_view text) {
    std::string_view t = text::trim_start(text);
    if (t.empty()) return false;
    if (t.starts_with("#") || t.starts_with("- ") || t.starts_with("* ") || t.starts_with("\u2022 ")) return true;
    if (t[0] >= '0' && t[0] <= '9') {
        return t.find(". ") != std::string_view::npos || t.find(") ") != std::string_view::npos;
    }
    return false;
}

std::vector<TextLine> remove_running_headers_footers(std::vector<TextLine> lines, std::uint32_t page_count,
                                                     const std::unordered_set<std::uint32_t>& pages_with_blocks,
                                                     const PageBoxes& page_boxes, const TableTopsByPage& table_tops) {
    if (lines.empty() || page_count < kSmallestPageCount) return lines;
    const DocumentShape shape = measure_shape(lines);
    const std::vector<bool> at_edge = lines_at_edge(shape, lines);

    // Each edge line with a usable key, in line order, with its key as held
    // by the candidates (map nodes stay put), so no key is built twice.
    std::unordered_map<std::string, Candidates> line_candidates;
    std::vector<std::pair<std::size_t, const std::string*>> keyed_lines;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!at_edge[i]) continue;
        std::string key = plain_line_key(lines[i]);
        if (!usable_key(key)) continue;
        auto& [held_key, found] = *line_candidates.try_emplace(std::move(key)).first;
        found.pages.insert(lines[i].page);
        found.ys.push_back(height_from_edge(lines[i].y, lines[i].page, page_boxes));
        keyed_lines.emplace_back(i, &held_key);
    }
    std::unordered_map<std::string, Candidates> group_candidates;
    for (const auto& group : shape.groups) {
        const auto members = shape.members_of(group);
        const GroupKey& key = group.key;
        if (members.size() < 2 || !at_edge[members.front()]) continue;
        std::string joined = group_key(members, lines);
        if (!usable_key(joined)) continue;
        Candidates& found = group_candidates.try_emplace(std::move(joined)).first->second;
        found.pages.insert(key.first);
        found.ys.push_back(height_from_edge(lines[members.front()].y, key.first, page_boxes));
    }

    const std::size_t threshold = std::max<std::size_t>(kMinRepeatPages, static_cast<std::size_t>(page_count) * kRepeatPercent / 100);
    const auto line_keys = removal_keys(line_candidates, threshold, shape.mean_extent);
    const auto group_keys = removal_keys(group_candidates, threshold, shape.mean_extent);
    if (line_keys.empty() && group_keys.empty()) return lines;

    std::vector<bool> marked(lines.size(), false);
    std::unordered_map<std::string, std::uint32_t> first_pages;
    for (const auto& [i, key] : keyed_lines) {
        if (!line_keys.contains(*key)) continue;
        std::uint32_t first = first_pages.try_emplace(*key, lines[i].page).first->second;
        if (lines[i].page > first) marked[i] = true;
    }

    // Headers split into several lines at one baseline are compared as one
    // text; of each, the copies on the lowest page stay.
    std::vector<std::pair<std::span<const std::size_t>, std::string>> edge_groups;
    std::unordered_map<std::string, std::uint32_t> lowest_pages;
    for (const auto& group : shape.groups) {
        const auto members = shape.members_of(group);
        const GroupKey& key = group.key;
        if (members.size() < 2 || !at_edge[members.front()]) continue;
        std::string joined = group_key(members, lines);
        if (!group_keys.contains(joined)) continue;
        auto [lowest, inserted] = lowest_pages.try_emplace(joined, key.first);
        if (!inserted) lowest->second = std::min(lowest->second, key.first);
        edge_groups.emplace_back(members, std::move(joined));
    }
    for (const auto& [members, joined] : edge_groups) {
        std::uint32_t page = lines[members.front()].page;
        if (page > lowest_pages.at(joined)) {
            for (std::size_t i : members) marked[i] = true;
        }
    }
    // A marked line takes the rest of its baseline group at the page edge with it.
    for (const auto& group : shape.groups) {
        const auto members = shape.members_of(group);
        if (!at_edge[members.front()]) continue;
        bool any = std::any_of(members.begin(), members.end(), [&](std::size_t i) { return marked[i]; });
        if (any) {
            for (std::size_t i : members) marked[i] = true;
        }
    }

    keep_continuations_of_kept_lines(lines, at_edge, marked);
    keep_headings_of_tables(lines, keyed_lines, table_tops, marked);
    keep_lines_of_pages_without_body(lines, pages_with_blocks, marked);

    std::vector<TextLine> kept;
    kept.reserve(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!marked[i]) kept.push_back(std::move(lines[i]));
    }
    return kept;
}

namespace {

std::string plain_text_of(const TextLine& line) { return trimmed_line_text(line, false, false); }

// The first character of the line's trimmed plain text, found without
// building that text: the spaces joined between items are white space, so it
// is the first character of the first item that is not all white space.
std::optional<char32_t> first_plain_char(const TextLine& line) {
    for (const TextItem& item : line.items) {
        const std::string_view kept = text::trim(item.text);
        if (!kept.empty()) return text::first_char(kept);
    }
    return std::nullopt;
}

// The first item that is not all white space; a target line has one, since
// its plain text begins with a lower-case character.
TextItem& first_word_item(TextLine& line) {
    for (TextItem& item : line.items) {
        if (!text::trim(item.text).empty()) return item;
    }
    return line.items.front();
}

bool is_lower_char(std::optional<char32_t> c) { return c && folioscope::is_lower_char(*c); }

// The capital a drop-cap line contributes, when it is one. Only a line set
// far larger than the body can be one, so its text is built for those alone.
std::optional<char32_t> drop_cap_letter(const TextLine& line, float body_size) {
    const float size = line.items.empty() ? 0.0f : line.items.front().font_size;
    if (!(size >= kDropCapRatio * body_size)) return std::nullopt;
    const std::string plain = plain_text_of(line);
    if (plain.empty() || plain.size() > kMaxDropCapBytes) return std::nullopt;
    std::optional<char32_t> c = text::first_char(plain);
    if (!c || !is_upper_char(*c)) return std::nullopt;
    return c;
}

// The lines kept so far, with the first characters of their plain texts
// and, per page, the positions that a drop cap may fold into (the first one
// wins).
struct DropCapTargets {
    std::vector<TextLine> lines;
    std::vector<std::optional<char32_t>> first_chars;
    std::unordered_map<std::uint32_t, std::set<std::size_t>> by_page;

    bool qualifies(std::size_t j) const {
        if (!is_lower_char(first_chars[j])) return false;
        if (j == 0) return true;
        return first_chars[j - 1] && !is_lower_char(first_chars[j - 1]);
    }

    void refresh(std::size_t j) {
        std::set<std::size_t>& page = by_page[lines[j].page];
        if (qualifies(j)) {
            page.insert(j);
        } else {
            page.erase(j);
        }
    }

    void append(TextLine line) {
        first_chars.push_back(first_plain_char(line));
        lines.push_back(std::move(line));
        refresh(lines.size() - 1);
    }

    bool fold(std::uint32_t page, char32_t letter) {
        auto found = by_page.find(page);
        if (found == by_page.end() || found->second.empty()) return false;
        const std::size_t j = *found->second.begin();
        // The capital joins the item that begins the line's text: a blank
        // item before it would otherwise take the capital and leave a space
        // inside the word ("W hen").
        TextItem& first = first_word_item(lines[j]);
        std::string merged;
        quorvane::append_utf8(merged, letter);
        merged.append(text::trim(first.text));
        first.text = std::move(merged);
        first_chars[j] = first_plain_char(lines[j]);
        refresh(j);
        if (j + 1 < lines.size()) refresh(j + 1);
        return true;
    }
};

}  // namespace

std::vector<TextLine> merge_drop_caps(std::vector<TextLine> lines, float body_size) {
    DropCapTargets kept;
    kept.lines.reserve(lines.size());
    for (TextLine& line : lines) {
        std::optional<char32_t> letter = drop_cap_letter(line, body_size);
        // A capital with nowhere to go keeps its text as a line of its own.
        if (letter && kept.fold(line.page, *letter)) continue;
        kept.append(std::move(line));
    }
    return std::move(kept.lines);
}

}  // namespace folioscope
