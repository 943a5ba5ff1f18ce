#include "layout/reading_order.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <optional>
#include <utility>

#include "content/raised_marks.hpp"
#include "layout/column_boxes.hpp"
#include "layout/gutter_crossings.hpp"
#include "layout/margin_line_numbers.hpp"
#include "layout/prose_gutter.hpp"
#include "layout/text_columns.hpp"
#include "layout/text_measures.hpp"
#include "text/figures.hpp"

namespace folioscope {

namespace {

// Without a measured word gap for the page, a gap wider than this share of
// the font size separates words.
constexpr float kDefaultWordGap = 0.1f;

// The bands along the top and bottom edge where a folio stands, as shares of
// the page's height: on Letter, above 720 and below 100 points.
constexpr float kFolioTopBand = 72.0f / 792.0f;
constexpr float kFolioBottomBand = 100.0f / 792.0f;

// A folio has at most this many digits.
constexpr std::size_t kMaxFolioDigits = 4;
// Items that arrive jumping up or down the page by more than this many
// points, at least the count of times and mostly upwards by this share,
// came in drawing order.
constexpr std::size_t kMinItemsForOrderCheck = 5;
constexpr float kOrderJump = 50.0f;
constexpr std::size_t kMinOrderJumps = 3;
constexpr float kMinUpwardJumpShare = 0.4f;
// An item this far or farther below a line's first item, in points, starts
// a new line...
constexpr float kNewLineDrop = 3.0f;
// ...and one lower by more than this starts one too when it returns to the
// line's left edge (within the tolerance) or steps back left past its last item.
constexpr float kLineBaselineSlack = 0.5f;
constexpr float kLineStartTolerance = 5.0f;
constexpr float kLineStepBack = 10.0f;
// An overlap with a column is substantial beyond this many points or this
// share of the column's width.
constexpr float kSubstantialOverlap = 20.0f;
constexpr float kSubstantialOverlapShare = 0.1f;
// A row reaching wider than this multiple of the widest column may span
// the columns.
constexpr float kSpanningRowWidthFactor = 1.3f;
// Items within this many points of height form one row when spanning rows
// are sought.
constexpr float kRowTolerance = 5.0f;
// Gaps narrower than this, in points, do not break a row...
constexpr float kMinRowBreakGap = 5.0f;
// ...and a gap breaks at a column boundary that lies within this many points.
constexpr float kBoundaryTolerance = 15.0f;
// Columns of fewer lines than this are one block.
constexpr std::size_t kMinLinesForBlockSplit = 3;
// A vertical break larger than this multiple of the median line gap (and
// at least the floor, in points) cuts a column's text into blocks.
constexpr float kBlockBreakFactor = 3.0f;
constexpr float kMinBlockBreak = 30.0f;
// Lines this far above the highest column top, in points, are read first.
constexpr float kAboveColumnsSlack = 5.0f;
// Lines of two columns read as rows merge when nearer in height than this.
constexpr float kSameRowTolerance = 3.0f;
// A sidebar is narrower than this share of the text column's width...
constexpr float kMaxSidebarWidthShare = 0.5f;
// ...holds fewer than this share of its lines...
constexpr float kMaxSidebarLineShare = 0.35f;
// ...beside a text column of at least this many lines...
constexpr std::size_t kMinTextColumnLines = 20;
// ...is at least this wide in points...
constexpr float kMinSidebarWidth = 160.0f;
// ...and its lines stand at least this multiple of the text's spacing apart.
constexpr float kMinSidebarSpacingFactor = 2.5f;
// A column of running text has a widest line of at least this many points...
constexpr float kMinProseColumnWidth = 120.0f;
// ...and at least this share of its lines reach this share of that width.
constexpr float kMinFullLineShare = 0.6f;
constexpr float kFullLineWidthShare = 0.6f;
// Prose columns are at least this share of the widest one's width...
constexpr float kMinProseColumnWidthShare = 0.6f;
// ...and their spacings differ by at most this factor.
constexpr float kMaxSpacingFactor = 1.5f;
// Lines of two columns pair up within this many points of height, and the
// columns pair up when more than this share of the shortest one's lines do.
constexpr float kPairTolerance = 5.0f;
constexpr float kMinPairedShare = 0.5f;
// Lines of two columns nearer in height than this, in points, share a
// baseline: they stand level, as a table's rows do.
constexpr float kLevelTolerance = 1.0f;
// Columns whose shortest holds fewer lines than this are no text columns;
// up to the short limit, they must read as prose or a sidebar.
constexpr std::size_t kMinColumnLines = 5;
constexpr std::size_t kMaxShortColumnLines = 14;
// Columns whose line counts are nearer than this ratio are text columns.
constexpr float kMinBalancedLineRatio = 0.7f;

// How far from a number's baseline, in its own font sizes, another piece
// still stands on its line (a raised footnote mark before its note is).
constexpr float kFolioLineReach = 0.6f;
// How far below a number's baseline, in its own font sizes, the note it
// opens may stand: a footnote label set small and raised over its note's
// line (6 pt over 9 pt text stands about 0.7 of its size higher).
constexpr float kRaisedLabelDrop = 0.8f;
// The widest gap, in the number's font sizes, between a footnote mark and the
// note it opens, and how far the note may start inside the mark's end; a
// folio stands further from a running title beside it.
constexpr float kMarkToNoteGap = 0.4f;
constexpr float kMarkOverlap = 0.2f;
// The size assumed for a piece whose font size is not known, and the width
// of a digit, in font sizes, for a piece whose width is not measured.
constexpr float kFolioFallbackSize = 10.0f;
constexpr float kDigitWidth = 0.5f;
// Pieces on a number's line past which it is taken for part of a long line.
constexpr std::ptrdiff_t kFolioLinePieces = 64;
// A number with at least this many other figures on its line stands in a
// row of figures (a chart's axis values), not alone.
constexpr std::size_t kRowFigures = 2;
// A number under a figure of its column, at most this many of its font sizes
// above it and aligned on the left, the right or the centre within this many
// points, is the foot of a column of figures (an axis, a table column).
constexpr float kColumnReach = 5.0f;
constexpr float kColumnAlignment = 1.5f;

// One to four digits near the top or bottom edge of the box.
bool is_folio_candidate(const TextItem& item, const PageBox& box) {
    const auto t = trim(item.text);
    if (t.size() > kMaxFolioDigits || !quorvane::is_ascii_digits(t)) return false;
    const float height = box.top - box.bottom;
    return item.y > box.top - kFolioTopBand * height || item.y < box.bottom + kFolioBottomBand * height;
}

struct PieceAt {
    float y = 0.0f;
    float x = 0.0f;
    std::size_t index = 0;
};

// Whether text follows the number on its line closely enough to be the note
// a footnote mark opens (or many pieces share its line).
bool opens_a_line(const TextItem& item, std::size_t index, const std::vector<PieceAt>& pieces) {
    const float size = item.font_size > 0.0f ? item.font_size : kFolioFallbackSize;
    const float reach = kFolioLineReach * size;
    const float drop = std::fmax(reach, kRaisedLabelDrop * size);
    const auto by_y = [](const PieceAt& piece, float y) { return piece.y < y; };
    const auto first = std::lower_bound(pieces.begin(), pieces.end(), item.y - drop, by_y);
    auto last = first;
    while (last != pieces.end() && last->y <= item.y + reach) ++last;
    if (last - first > kFolioLinePieces) return true;
    const float width = item.width > 0.0f ? item.width : kDigitWidth * size * static_cast<float>(item.text.size());
    const float end = item.x + width;
    return std::any_of(first, last, [&](const PieceAt& piece) {
        return piece.index != index && piece.x >= end - kMarkOverlap * size && piece.x <= end + kMarkToNoteGap * size;
    });
}

bool aligned_in_a_column(const TextItem& a, const TextItem& b) {
    return std::fabs(a.x - b.x) <= kColumnAlignment || std::fabs(right_end(a) - right_end(b)) <= kColumnAlignment ||
           std::fabs(centre_x(a) - centre_x(b)) <= kColumnAlignment;
}

// Whether the number stands among other figures rather than alone: in a row
// of them on its line, or at the foot of a column of them. A crowded stretch
// above it counts as no place of a folio either.
bool stands_among_figures(const TextItem& item, std::size_t index, const std::vector<PieceAt>& pieces,
                          const std::vector<TextItem>& items) {
    const float size = item.font_size > 0.0f ? item.font_size : kFolioFallbackSize;
    const auto by_y = [](const PieceAt& piece, float y) { return piece.y < y; };
    const float reach = kFolioLineReach * size;
    std::size_t row = 0;
    for (auto at = std::lower_bound(pieces.begin(), pieces.end(), item.y - reach, by_y);
         at != pieces.end() && at->y <= item.y + reach; ++at) {
        if (at->index != index && is_figure(trim(items[at->index].text), kPercentSigns) && ++row >= kRowFigures) return true;
    }
    const auto first = std::upper_bound(pieces.begin(), pieces.end(), item.y + reach, [](float y, const PieceAt& piece) {
        return y < piece.y;
    });
    auto last = first;
    while (last != pieces.end() && last->y <= item.y + kColumnReach * size) ++last;
    if (last - first > kFolioLinePieces) return true;
    return std::any_of(first, last, [&](const PieceAt& piece) {
        const TextItem& above = items[piece.index];
        return is_figure(trim(above.text), kPercentSigns) && aligned_in_a_column(item, above);
    });
}

// Folios: candidates that open no line of text and stand alone. A number
// followed closely by text at its height is a footnote mark before its note,
// and stays; so does a number in a row or at the foot of a column of figures.
void drop_page_numbers(std::vector<TextItem>& items, const PageBox& box) {
    std::vector<std::size_t> candidates;
    for (std::size_t i = 0; i < items.size(); ++i)
        if (is_folio_candidate(items[i], box)) candidates.push_back(i);
    if (candidates.empty()) return;
    std::vector<PieceAt> pieces;
    pieces.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i)
        if (!trim(items[i].text).empty()) pieces.push_back({items[i].y, items[i].x, i});
    std::sort(pieces.begin(), pieces.end(), [](const PieceAt& a, const PieceAt& b) { return a.y < b.y; });
    std::vector<bool> folio(items.size(), false);
    for (const std::size_t i : candidates) {
        folio[i] = !opens_a_line(items[i], i, pieces) && !stands_among_figures(items[i], i, pieces, items);
    }
    remove_marked_items(items, folio);
}

// Whether the item lies wholly outside the page's visible box: its width
// along the baseline and its font size above it reach nowhere into it. A
// printer's slug line and proof notes in the bleed are set so.
bool wholly_outside_the_page(const TextItem& item, const PageBox& box) {
    const float width = item.width > 0.0f ? item.width : 0.0f;
    return item.x + width < box.left || item.x > box.right || item.y > box.top || item.y + item.font_size < box.bottom;
}

// Removes the page's items that lie wholly outside its visible box, when its
// box is known and at least half of its items lie inside it (when fewer do, the
// items were placed under a matrix that the box does not follow and it tells
// nothing).
void drop_items_off_the_page(std::vector<TextItem>& items, const PageBoxes& boxes, std::uint32_t page) {
    const auto found = boxes.find(page);
    if (found == boxes.end()) return;
    const PageBox& box = found->second;
    const auto off = [&](const TextItem& item) { return wholly_outside_the_page(item, box); };
    const auto outside = static_cast<std::size_t>(std::count_if(items.begin(), items.end(), off));
    if (outside > 0 && 2 * outside <= items.size()) std::erase_if(items, off);
}

PageBox box_of_page(const PageBoxes& boxes, std::uint32_t page) {
    const auto found = boxes.find(page);
    return found != boxes.end() ? found->second : PageBox{};
}

bool descending_y(const TextItem& a, const TextItem& b) { return total_less(b.y, a.y); }

bool descending_y_then_x(const TextItem& a, const TextItem& b) {
    if (total_order_key(a.y) != total_order_key(b.y)) return total_less(b.y, a.y);
    return total_less(a.x, b.x);
}

// Items that jump up and down the page by more than 50 points often enough
// came in drawing order, not reading order.
bool out_of_reading_order(const std::vector<TextItem>& items) {
    if (items.size() < kMinItemsForOrderCheck) return false;
    std::size_t up = 0;
    std::size_t down = 0;
    for (std::size_t i = 1; i < items.size(); ++i) {
        const float dy = items[i].y - items[i - 1].y;
        if (dy > kOrderJump) ++up;
        else if (dy < -kOrderJump) ++down;
    }
    return up + down >= kMinOrderJumps && static_cast<float>(up) / static_cast<float>(up + down) > kMinUpwardJumpShare;
}

// Whether `item` starts a new line after the line running from `first` to
// `last` (the line takes its page and height from its first item).
// A reference mark raised over the line stays on it when it follows the
// line's last item: it marks the word before it.
bool opens_new_line(const TextItem& first, const TextItem& last, const TextItem& item) {
    if (item.page != first.page) return true;
    const float d = std::fabs(first.y - item.y);
    if (d >= kNewLineDrop)
        return !is_raised_mark_after(item, first.y, std::fmax(first.font_size, last.font_size), right_end(last));
    return d > kLineBaselineSlack && (std::fabs(item.x - first.x) < kLineStartTolerance || item.x < last.x - kLineStepBack);
}

float span_width(const ColumnSpan& span) { return span.right - span.left; }

float overlap_with(const TextItem& item, const ColumnSpan& span) {
    return std::fmax(0.0f, std::fmin(right_end(item), span.right) - std::fmax(item.x, span.left));
}

bool is_substantial(float overlap, const ColumnSpan& span) {
    return overlap > kSubstantialOverlap || overlap > kSubstantialOverlapShare * span_width(span);
}

// A row of items at one height that runs across the columns without
// breaking at a column boundary is text set across the page.
// The row is sorted left to right in place.
bool row_spans_columns(std::vector<std::size_t>& row, const std::vector<TextItem>& items, float limit,
                       const std::vector<float>& boundaries) {
    sort_stably_by(row.begin(), row.end(), [&](std::size_t i) { return items[i].x; });
    const TextItem& first = items[row.front()];
    const TextItem& last = items[row.back()];
    const float extent = last.x + layout_width(last) - first.x;
    if (extent <= limit) return false;
    for (std::size_t k = 0; k + 1 < row.size(); ++k) {
        const TextItem& a = items[row[k]];
        const TextItem& b = items[row[k + 1]];
        // A line that ends in the space before its next word ends, on the
        // page, at its last visible character.
        const float end = ink_right_end(a);
        const float gap = b.x - end;
        if (gap < kMinRowBreakGap) continue;
        const bool breaks_at_boundary = std::any_of(boundaries.begin(), boundaries.end(),
                                                    [&](float g) { return end - kBoundaryTolerance < g && g < b.x + kBoundaryTolerance; });
        if (breaks_at_boundary) return false;
    }
    return true;
}

std::vector<bool> mark_spanning_rows(const std::vector<TextItem>& items, const std::vector<ColumnSpan>& spans) {
    std::vector<bool> spanning(items.size(), false);
    if (items.size() <= 2) return spanning;
    float widest = 0.0f;
    for (const auto& span : spans) widest = std::fmax(widest, span_width(span));
    const float limit = kSpanningRowWidthFactor * widest;
    std::vector<float> boundaries;
    for (std::size_t i = 0; i + 1 < spans.size(); ++i) boundaries.push_back(spans[i].right);
    std::vector<std::size_t> order(items.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    sort_stably(order.begin(), order.end(),
                [&](std::size_t a, std::size_t b) { return descending_y(items[a], items[b]); });
    std::vector<std::size_t> row;
    for (std::size_t start = 0; start < order.size();) {
        const float anchor_y = items[order[start]].y;
        std::size_t end = start + 1;
        while (end < order.size() && std::fabs(anchor_y - items[order[end]].y) < kRowTolerance) ++end;
        if (end - start >= 2) {
            row.assign(order.begin() + static_cast<std::ptrdiff_t>(start),
                       order.begin() + static_cast<std::ptrdiff_t>(end));
            if (row_spans_columns(row, items, limit, boundaries)) {
                for (const std::size_t i : row) spanning[i] = true;
            }
        }
        start = end;
    }
    return spanning;
}

// The span the item overlaps most (the first of equals), or nothing when it
// overlaps two or more spans substantially; each overlap is measured once.
std::optional<std::size_t> owning_column(const TextItem& item, const std::vector<ColumnSpan>& spans) {
    std::size_t best = 0;
    float best_overlap = 0.0f;
    std::size_t substantial = 0;
    for (std::size_t i = 0; i < spans.size(); ++i) {
        const float overlap = overlap_with(item, spans[i]);
        if (is_substantial(overlap, spans[i])) ++substantial;
        if (i == 0 || overlap > best_overlap) best = i, best_overlap = overlap;
    }
    if (substantial > 1) return std::nullopt;
    return best;
}

struct ColumnLines {
    std::vector<TextLine> main;
    std::vector<TextLine> stray;
};

// The longest run of lines without a large vertical break is the column's
// text: [first, last) of its lines, all of them when they are few.
std::pair<std::size_t, std::size_t> main_block_range(std::span<const TextLine> lines) {
    const std::size_t m = lines.size();
    if (m < kMinLinesForBlockSplit) return {0, m};
    std::vector<float> gaps(m - 1);
    for (std::size_t k = 0; k + 1 < m; ++k) gaps[k] = lines[k].y - lines[k + 1].y;
    std::vector<float> sorted = gaps;
    sort_total(sorted);
    const float threshold = std::fmax(kBlockBreakFactor * sorted[(m - 1) / 2], kMinBlockBreak);
    std::size_t best_start = 0;
    std::size_t best_length = 0;
    std::size_t segment_start = 0;
    for (std::size_t k = 0; k < m; ++k) {
        const bool segment_ends = k + 1 == m || gaps[k] > threshold;
        if (!segment_ends) continue;
        const std::size_t length = k + 1 - segment_start;
        if (length >= best_length) best_start = segment_start, best_length = length;
        segment_start = k + 1;
    }
    return {best_start, best_start + best_length};
}

// The column's main block, and the blocks cut off by a large break, which
// are read after all columns.
ColumnLines split_main_block(std::vector<TextLine> lines) {
    const auto [first, last] = main_block_range(lines);
    ColumnLines result;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        auto& target = (k >= first && k < last) ? result.main : result.stray;
        target.push_back(std::move(lines[k]));
    }
    return result;
}

float highest_line_y(const std::vector<TextLine>& lines) {
    float top = lines.front().y;
    for (const auto& line : lines) top = std::fmax(top, line.y);
    return top;
}

void sort_lines_descending(std::vector<TextLine>& lines) {
    sort_stably(lines.begin(), lines.end(),
                [](const TextLine& a, const TextLine& b) { return total_less(b.y, a.y); });
}

void append_lines(std::vector<TextLine>& out, std::vector<TextLine>& lines) {
    for (auto& line : lines) out.push_back(std::move(line));
}

void read_as_text_columns(std::vector<TextLine>& out, std::vector<std::vector<TextLine>> columns,
                          std::vector<TextLine> spanning) {
    std::vector<ColumnLines> blocks;
    float top = std::numeric_limits<float>::infinity();
    bool any_main = false;
    for (auto& column : columns) {
        blocks.push_back(split_main_block(std::move(column)));
        if (blocks.back().main.empty()) continue;
        const float highest = highest_line_y(blocks.back().main);
        top = any_main ? std::fmin(top, highest) : highest;
        any_main = true;
    }
    if (any_main) top = top + kAboveColumnsSlack;
    std::vector<TextLine> above;
    std::vector<TextLine> below;
    for (auto& line : spanning) (line.y > top ? above : below).push_back(std::move(line));
    std::vector<std::vector<TextLine>> rests(blocks.size());
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        for (auto& line : blocks[i].stray) (line.y > top ? above : rests[i]).push_back(std::move(line));
    }
    sort_lines_descending(above);
    sort_lines_descending(below);
    append_lines(out, above);
    for (auto& block : blocks) {
        for (auto& line : block.main) line.in_column = true;
        append_lines(out, block.main);
    }
    for (auto& rest : rests) append_lines(out, rest);
    append_lines(out, below);
}

// A line of at most this many items, all reference marks, may be marks
// raised over the line after it.
constexpr std::size_t kMaxMarksOnLine = 8;

bool holds_only_mark_texts(const TextLine& line) {
    return line.items.size() <= kMaxMarksOnLine &&
           std::all_of(line.items.begin(), line.items.end(),
                       [](const TextItem& item) { return is_reference_mark_text(item.text); });
}

float largest_size(const TextLine& line) {
    float largest = 0.0f;
    for (const TextItem& item : line.items) largest = std::fmax(largest, item.font_size);
    return largest;
}

// The word assembly has put each raised mark on the line it marks; lines of
// columns merged into rows can still bring a line of marks (a column of its
// own, or text set across the columns) just before the row it marks. Such
// marks join that row in their place by x, by the word assembly's test of
// a mark raised after a word. Only the lines from `first` on are looked at.
void fold_raised_mark_lines(std::vector<TextLine>& lines, std::size_t first) {
    bool folded = false;
    for (std::size_t i = first; i + 1 < lines.size(); ++i) {
        TextLine& marks = lines[i];
        TextLine& line = lines[i + 1];
        if (marks.page != line.page || !holds_only_mark_texts(marks)) continue;
        const float size = largest_size(line);
        const bool all_marks = std::all_of(marks.items.begin(), marks.items.end(), [&](const TextItem& mark) {
            // The end of the item the mark follows: the furthest end of the
            // items that start before it, the marks before it included.
            float word_end = -std::numeric_limits<float>::infinity();
            for (const TextLine* holder : {&line, &marks})
                for (const TextItem& item : holder->items)
                    if (item.x < mark.x) word_end = std::fmax(word_end, right_end(item));
            return is_raised_mark_after(mark, line.y, size, word_end);
        });
        if (!all_marks) continue;
        for (TextItem& mark : marks.items) line.items.push_back(std::move(mark));
        order_line_items(line.items);
        marks.items.clear();
        folded = true;
    }
    if (folded) std::erase_if(lines, [](const TextLine& line) { return line.items.empty(); });
}

void read_as_rows(std::vector<TextLine>& out, std::vector<std::vector<TextLine>> columns,
                  std::vector<TextLine> spanning) {
    std::vector<TextLine> all = std::move(spanning);
    for (auto& column : columns) append_lines(all, column);
    sort_stably(all.begin(), all.end(), [](const TextLine& a, const TextLine& b) {
        if (total_order_key(a.y) != total_order_key(b.y)) return total_less(b.y, a.y);
        return total_less(a.items.front().x, b.items.front().x);
    });
    const std::size_t first_of_page = out.size();
    for (auto& line : all) {
        if (out.size() > first_of_page) {
            TextLine& previous = out.back();
            if (previous.page == line.page && std::fabs(previous.y - line.y) < kSameRowTolerance) {
                for (auto& item : line.items) previous.items.push_back(std::move(item));
                order_line_items(previous.items);
                continue;
            }
        }
        out.push_back(std::move(line));
    }
    fold_raised_mark_lines(out, first_of_page);
}

// The lines of a page split at its column spans: one list per column, and
// the lines of text set across the columns.
struct ColumnSplit {
    std::vector<std::vector<TextLine>> columns;
    std::vector<TextLine> spanning;
};

ColumnSplit split_into_columns(std::vector<TextItem> items, const std::vector<ColumnSpan>& spans, float ratio) {
    cut_items_at_gutters(items, spans);
    const auto spanning_marks = mark_spanning_rows(items, spans);
    // Each item's list (a column, or the last for text set across them) is
    // found first, so every list is sized once before the items move in.
    const std::size_t across = spans.size();
    std::vector<std::size_t> list_of(items.size(), across);
    std::vector<std::size_t> counts(across + 1, 0);
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (!spanning_marks[i]) list_of[i] = owning_column(items[i], spans).value_or(across);
        ++counts[list_of[i]];
    }
    std::vector<std::vector<TextItem>> column_items(across + 1);
    for (std::size_t k = 0; k <= across; ++k) column_items[k].reserve(counts[k]);
    for (std::size_t i = 0; i < items.size(); ++i) column_items[list_of[i]].push_back(std::move(items[i]));
    std::vector<TextItem> spanning_items = std::move(column_items.back());
    column_items.pop_back();
    ColumnSplit split;
    split.columns.reserve(spans.size());
    for (auto& column : column_items) split.columns.push_back(group_items_into_lines(std::move(column), ratio));
    split.spanning = group_items_into_lines(std::move(spanning_items), ratio);
    return split;
}

// Whether two columns hold blocks of running text parted by a clear
// channel at their boundary: such blocks are columns whatever their
// baselines and line counts (a short column under subheadings, lines level
// with the other column's).
bool holds_two_prose_blocks(const ColumnSplit& split, const std::vector<ColumnSpan>& spans) {
    if (spans.size() != 2) return false;
    std::vector<const TextItem*> items;
    for (const auto* lines : {&split.columns[0], &split.columns[1], &split.spanning}) {
        for (const auto& line : *lines) {
            for (const auto& item : line.items) items.push_back(&item);
        }
    }
    const float boundary = spans[0].right;
    return clear_prose_gutter(items, std::span(&boundary, 1)).has_value();
}

void layout_multi_column_page(std::vector<TextLine>& out, std::vector<TextItem> items,
                              const std::vector<ColumnSpan>& spans, float ratio) {
    ColumnSplit split = split_into_columns(std::move(items), spans, ratio);
    if (is_multi_column_text(split.columns, spans) || holds_two_prose_blocks(split, spans)) {
        read_as_text_columns(out, std::move(split.columns), std::move(split.spanning));
    } else {
        read_as_rows(out, std::move(split.columns), std::move(split.spanning));
    }
}

bool columns_read_as_prose(std::span<const std::vector<TextLine>> columns, std::span<const ColumnSpan> spans);
bool box_reads_as_columns(std::span<const std::vector<TextLine>> columns, std::span<const ColumnSpan> spans);

// Columns found in one band of the page are taken only when they read as
// columns of running text; when no band's do, the page is read as one
// column, as before the bands were looked at (a code listing beside its
// comments, a margin ruler, stay lines of one column).
bool layout_band_columns(std::vector<TextLine>& out, const std::vector<TextItem>& items,
                         const std::vector<ColumnSpan>& spans, float ratio) {
    ColumnSplit split = split_into_columns(items, spans, ratio);
    if (!columns_read_as_prose(split.columns, spans)) return false;
    read_as_text_columns(out, std::move(split.columns), std::move(split.spanning));
    return true;
}

// Whether the lines of a band's columns are read column by column.
using ColumnsTest = bool (*)(std::span<const std::vector<TextLine>>, std::span<const ColumnSpan>);

// When the columns of no band read as running text across the whole page
// (a listing or a table set across the page holds more items than the
// columns), a band whose own columns pass `read_in_columns` is read column
// by column, and the text above and below it line by line in its place.
bool layout_one_band_in_columns(std::vector<TextLine>& out, const std::vector<TextItem>& items,
                                const BandColumns& band, float ratio, ColumnsTest read_in_columns) {
    std::vector<TextItem> above;
    std::vector<TextItem> inside;
    std::vector<TextItem> below;
    for (const auto& item : items) {
        if (item.y > band.top) above.push_back(item);
        else if (item.y < band.bottom) below.push_back(item);
        else inside.push_back(item);
    }
    ColumnSplit split = split_into_columns(std::move(inside), band.spans, ratio);
    if (!read_in_columns(split.columns, band.spans)) return false;
    auto lines_above = group_items_into_lines(std::move(above), ratio);
    auto lines_below = group_items_into_lines(std::move(below), ratio);
    append_lines(out, lines_above);
    read_as_text_columns(out, std::move(split.columns), std::move(split.spanning));
    append_lines(out, lines_below);
    return true;
}

// Headings and a running head above the columns' first row are read line by
// line first (two pieces of one running head stay one line); the rest of
// the page is read by its columns.
void layout_below_headings(std::vector<TextLine>& out, std::vector<TextItem> items, const BandColumns& columns,
                           float ratio) {
    std::vector<TextItem> above;
    std::vector<TextItem> rest;
    for (auto& item : items) (item.y > columns.top + kSameRowTolerance ? above : rest).push_back(std::move(item));
    auto lines_above = group_items_into_lines(std::move(above), ratio);
    append_lines(out, lines_above);
    layout_multi_column_page(out, std::move(rest), columns.spans, ratio);
}

void layout_one_page(std::vector<TextLine>& out, std::vector<TextItem> items, std::uint32_t page,
                     const WordGapRatios& word_gaps, const std::unordered_set<std::uint32_t>& table_pages) {
    const auto gap = word_gaps.find(page);
    const float ratio = gap == word_gaps.end() ? kDefaultWordGap : gap->second;
    const bool table_page = table_pages.contains(page);
    const auto spans = detect_columns(items, page, table_page);
    if (spans.size() >= 2) {
        layout_multi_column_page(out, std::move(items), spans, ratio);
        return;
    }
    const auto bands = detect_band_columns(items, page, table_page);
    for (const auto& band : bands) {
        if (layout_band_columns(out, items, band.spans, ratio)) return;
    }
    for (const auto& band : bands) {
        if (layout_one_band_in_columns(out, items, band, ratio, columns_read_as_prose)) return;
    }
    for (const auto& box : detect_column_boxes(items, page)) {
        if (layout_one_band_in_columns(out, items, box, ratio, box_reads_as_columns)) return;
    }
    // Last, two blocks of running text whose gutter is narrow or crossed
    // above or below them by labels or a caption, on shared baselines or not.
    if (!table_page) {
        const BandColumns channel = detect_prose_channel_columns(items, page);
        if (channel.spans.size() >= 2) {
            layout_below_headings(out, std::move(items), channel, ratio);
            return;
        }
    }
    auto lines = group_items_into_lines(std::move(items), ratio);
    append_lines(out, lines);
}

// Whether some value of the ascending `sorted_ys` lies within `tolerance` of
// `y`: only the nearest value on either side needs checking.
bool has_partner_within(const std::vector<float>& sorted_ys, float y, float tolerance) {
    const auto at = std::lower_bound(sorted_ys.begin(), sorted_ys.end(), y, TotalLess{});
    if (at != sorted_ys.end() && std::fabs(*at - y) < tolerance) return true;
    return at != sorted_ys.begin() && std::fabs(*std::prev(at) - y) < tolerance;
}

bool sidebar_beside_text(std::span<const std::vector<TextLine>> columns, std::span<const ColumnSpan> spans,
                         std::size_t fewest, std::size_t most) {
    if (columns.size() != 2 || spans.size() != 2) return false;
    const float w0 = span_width(spans[0]);
    const float w1 = span_width(spans[1]);
    const float narrow = std::fmin(w0, w1);
    const float wide = std::fmax(w0, w1);
    const auto f = static_cast<float>(fewest);
    const auto b = static_cast<float>(most);
    if (!(narrow / wide < kMaxSidebarWidthShare) || !(f / b < kMaxSidebarLineShare) || most < kMinTextColumnLines ||
        !(narrow >= kMinSidebarWidth))
        return false;
    const bool narrow_is_first = !(w1 <= w0);
    const bool narrow_has_fewer = narrow_is_first ? columns[0].size() <= columns[1].size()
                                                  : columns[0].size() > columns[1].size();
    if (!narrow_has_fewer) return false;
    const float narrow_spacing = mean_line_spacing(columns[narrow_is_first ? 0 : 1]);
    const float wide_spacing = mean_line_spacing(columns[narrow_is_first ? 1 : 0]);
    return wide_spacing > 0.0f && narrow_spacing / wide_spacing >= kMinSidebarSpacingFactor;
}

// A column of running text: most of its lines are long (at least 20
// characters) and reach across most of its widest line. Labels and values
// of a form beside each other fail it on one side at least.
constexpr std::size_t kProseLineCharacters = 20;

float line_extent(const TextLine& line) {
    float left = std::numeric_limits<float>::quiet_NaN();
    float right = std::numeric_limits<float>::quiet_NaN();
    for (const auto& item : line.items) {
        left = std::fmin(left, item.x);
        right = std::fmax(right, right_end(item));
    }
    return right - left;
}

bool column_reads_as_prose(std::span<const TextLine> lines) {
    float widest = 0.0f;
    for (const auto& line : lines) widest = std::fmax(widest, line_extent(line));
    if (!(widest >= kMinProseColumnWidth)) return false;
    const auto full = std::count_if(lines.begin(), lines.end(), [&](const TextLine& line) {
        std::size_t characters = 0;
        for (const auto& item : line.items) characters += char_count(item.text);
        return characters >= kProseLineCharacters && line_extent(line) >= kFullLineWidthShare * widest;
    });
    return static_cast<float>(full) >= kMinFullLineShare * static_cast<float>(lines.size());
}

// The median vertical step between neighbouring lines, from the top down
// (0 for fewer than two lines).
float median_line_step(std::span<const TextLine> lines) {
    if (lines.size() < 2) return 0.0f;
    std::vector<float> ys;
    ys.reserve(lines.size());
    for (const auto& line : lines) ys.push_back(line.y);
    sort_total_descending(ys);
    std::vector<float> steps;
    steps.reserve(ys.size() - 1);
    for (std::size_t k = 0; k + 1 < ys.size(); ++k) steps.push_back(ys[k] - ys[k + 1]);
    const auto middle = steps.begin() + static_cast<std::ptrdiff_t>(steps.size() / 2);
    std::nth_element(steps.begin(), middle, steps.end(), TotalLess{});
    return *middle;
}

// Columns of about one width and line spacing, each of running text.
bool columns_read_as_prose(std::span<const std::vector<TextLine>> columns, std::span<const ColumnSpan> spans) {
    float narrow = std::numeric_limits<float>::infinity();
    float wide = 0.0f;
    for (const auto& span : spans) {
        narrow = std::fmin(narrow, span_width(span));
        wide = std::fmax(wide, span_width(span));
    }
    if (!(narrow >= kMinProseColumnWidthShare * wide)) return false;
    // Lines of running text keep one spacing in every column; a column
    // whose lines stand far apart holds a table's cells. The typical step
    // between lines counts: a caption or a label below a short column
    // stretches the column's height, not the step of its text.
    float tightest = std::numeric_limits<float>::infinity();
    float loosest = 0.0f;
    for (const auto& column : columns) {
        const float spacing = median_line_step(column);
        tightest = std::fmin(tightest, spacing);
        loosest = std::fmax(loosest, spacing);
    }
    if (!(tightest > 0.0f) || !(loosest <= kMaxSpacingFactor * tightest)) return false;
    // Each column is judged by its main block: labels of a figure below a
    // short column, read after the columns, are no lines of its text.
    return std::all_of(columns.begin(), columns.end(), [](const std::vector<TextLine>& column) {
        const auto [first, last] = main_block_range(column);
        return column_reads_as_prose(std::span(column).subspan(first, last - first));
    });
}

bool lines_pair_up(std::span<const std::vector<TextLine>> columns, float tolerance) {
    std::size_t shortest = 0;
    for (std::size_t i = 1; i < columns.size(); ++i) {
        if (columns[i].size() < columns[shortest].size()) shortest = i;
    }
    std::vector<std::vector<float>> others;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (i == shortest) continue;
        std::vector<float> ys;
        for (const auto& line : columns[i]) ys.push_back(line.y);
        std::sort(ys.begin(), ys.end(), TotalLess{});
        others.push_back(std::move(ys));
    }
    const auto& lines = columns[shortest];
    const auto paired = std::count_if(lines.begin(), lines.end(), [&](const TextLine& line) {
        return std::any_of(others.begin(), others.end(),
                           [&](const std::vector<float>& ys) { return has_partner_within(ys, line.y, tolerance); });
    });
    return static_cast<float>(paired) / static_cast<float>(lines.size()) > kMinPairedShare;
}

// A box of two short columns inside a page of one column reads column by
// column only when each holds several lines of running text and their
// lines do not stand level: rows on shared baselines are a table's, or a
// form's labels beside their values, read across.
bool box_reads_as_columns(std::span<const std::vector<TextLine>> columns, std::span<const ColumnSpan> spans) {
    const auto fewest = std::min_element(columns.begin(), columns.end(), [](const auto& a, const auto& b) {
        return a.size() < b.size();
    });
    if (fewest == columns.end() || fewest->size() < kMinColumnLines) return false;
    return !lines_pair_up(columns, kLevelTolerance) && columns_read_as_prose(columns, spans);
}

}  // namespace

std::vector<TextLine> layout_page_lines(std::vector<TextItem> items, const WordGapRatios& word_gaps,
                                        const std::unordered_set<std::uint32_t>& table_pages, const PageBoxes& boxes) {
    // Callers mostly pass one page's items; a stable sort of items already
    // in page order would leave them as they are.
    const auto by_page = [](const TextItem& a, const TextItem& b) { return a.page < b.page; };
    if (!std::is_sorted(items.begin(), items.end(), by_page)) sort_stably(items.begin(), items.end(), by_page);
    std::vector<TextLine> lines;
    for (std::size_t start = 0; start < items.size();) {
        const std::uint32_t page = items[start].page;
        std::size_t end = start;
        while (end < items.size() && items[end].page == page) ++end;
        std::vector<TextItem> page_items(std::make_move_iterator(items.begin() + static_cast<std::ptrdiff_t>(start)),
                                         std::make_move_iterator(items.begin() + static_cast<std::ptrdiff_t>(end)));
        drop_page_numbers(page_items, box_of_page(boxes, page));
        drop_margin_line_numbers(page_items);
        drop_items_off_the_page(page_items, boxes, page);
        layout_one_page(lines, std::move(page_items), page, word_gaps, table_pages);
        start = end;
    }
    return lines;
}

std::vector<TextLine> group_items_into_lines(std::vector<TextItem> items, float word_gap_ratio) {
    std::vector<TextLine> lines;
    if (items.empty()) return lines;
    if (out_of_reading_order(items)) sort_stably(items.begin(), items.end(), descending_y_then_x);
    // Each line's extent is found first, so its items move in at once.
    for (std::size_t start = 0; start < items.size();) {
        std::size_t end = start + 1;
        while (end < items.size() && !opens_new_line(items[start], items[end - 1], items[end])) ++end;
        TextLine line;
        line.y = items[start].y;
        line.page = items[start].page;
        line.word_gap_ratio = word_gap_ratio;
        line.items.reserve(end - start);
        for (std::size_t i = start; i < end; ++i) line.items.push_back(std::move(items[i]));
        order_line_items(line.items);
        lines.push_back(std::move(line));
        start = end;
    }
    return lines;
}

void order_line_items(std::vector<TextItem>& items) {
    if (items.size() < 2) return;
    // The keys are in the total order, so a line already in order is what
    // the stable sort would give; most lines arrive so.
    const auto sort_by = [&](auto less) {
        if (!std::is_sorted(items.begin(), items.end(), less)) std::stable_sort(items.begin(), items.end(), less);
    };
    if (reads_right_to_left(items, [](const TextItem& item) -> std::string_view { return item.text; })) {
        sort_by([](const TextItem& a, const TextItem& b) { return total_less(b.x, a.x); });
    } else {
        sort_by([](const TextItem& a, const TextItem& b) { return total_less(a.x, b.x); });
    }
}

bool is_multi_column_text(std::span<const std::vector<TextLine>> columns, std::span<const ColumnSpan> spans) {
    if (columns.size() < 2) return false;
    std::size_t fewest = columns[0].size();
    std::size_t most = columns[0].size();
    for (const auto& column : columns) {
        fewest = std::min(fewest, column.size());
        most = std::max(most, column.size());
    }
    if (fewest < kMinColumnLines) return false;
    // Short columns of running text (a column that ends early beside a
    // figure, a page of few lines) are columns too; read as rows their
    // lines would alternate between the columns.
    if (fewest <= kMaxShortColumnLines) return sidebar_beside_text(columns, spans, fewest, most) || columns_read_as_prose(columns, spans);
    if (static_cast<float>(fewest) / static_cast<float>(most) > kMinBalancedLineRatio) return true;
    // Columns of running text whose lines keep no common baselines (one
    // column spaced between its paragraphs, the other not) are columns too:
    // read as rows, their lines would alternate between the columns.
    return lines_pair_up(columns, kPairTolerance) || columns_read_as_prose(columns, spans);
}

float mean_line_spacing(std::span<const TextLine> lines) {
    if (lines.size() < 2) return 0.0f;
    std::vector<float> ys;
    ys.reserve(lines.size());
    for (const auto& line : lines) ys.push_back(line.y);
    std::sort(ys.begin(), ys.end(), TotalLess{});
    return (ys.back() - ys.front()) / static_cast<float>(lines.size() - 1);
}

}  // namespace folioscope
