#include "tables/column_tables.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "layout/reading_order.hpp"
#include "layout/text_columns.hpp"
#include "layout/text_measures.hpp"
#include "tables/table_cascade.hpp"
#include "tables/detect_heuristic_tables.hpp"
#include "tables/line_tables.hpp"
#include "tables/rect_box.hpp"

namespace folioscope {

namespace {

// A column table has 3 to 40 rows.
constexpr std::size_t kMinRows = 3;
constexpr std::size_t kMaxRows = 40;
// Item heights within this many points are one row position.
constexpr float kRowPositionTolerance = 3.0f;
// Lines and items within this many points of a row's height lie in it.
constexpr float kRowTolerance = 5.0f;
// An item overlapping this many spans or more belongs to none.
constexpr std::size_t kMaxOverlappedSpans = 2;
// A thin rect is at least this long and thinner than this, in points.
constexpr float kMinThinRectLength = 10.0f;
constexpr float kMaxThinRectThickness = 2.0f;
// Spans are refined from this many top rows at most; a span splits at the
// first two items of a row inside it.
constexpr std::size_t kRefinedRows = 5;
constexpr std::size_t kMinSplitItems = 2;
// A column table: cells of at least this many bytes are long; a row of
// this many filled cells counts, and the rows are at most this multiple of
// those rows; at least this share of the cells filled; at most this mean
// length in bytes; at most these shares of long and sentence cells; no
// column holds more than this share of the filled cells.
constexpr std::size_t kLongCellBytes = 81;
constexpr std::size_t kMinRowCells = 2;
constexpr std::size_t kTwoCellRowsFactor = 2;
constexpr float kMinFilledShare = 0.15f;
constexpr float kMaxMeanCellBytes = 40.0f;
constexpr float kMaxLongCellShare = 0.1f;
constexpr float kMaxSentenceShare = 0.15f;
constexpr float kMaxColumnShare = 0.6f;
// Regions with more rects than this or at least this many segments are
// left to the other detectors; a column table has at least this many spans.
constexpr std::size_t kMaxRegionRects = 5;
constexpr std::size_t kMaxRegionSegments = 4;
constexpr std::size_t kMinColumnSpans = 4;
// Thin rects stand in for rules from this many on.
constexpr std::size_t kMinRuleSegments = 10;

float span_overlap(const TextItem& item, const ColumnSpan& span) {
    return std::max(0.0f, std::min(item.x + item.width, span.right) - std::max(item.x, span.left));
}

// The one span the item overlaps, or nothing when it overlaps none or more
// than one.
std::optional<std::size_t> single_overlapping_span(const TextItem& item, std::span<const ColumnSpan> spans) {
    std::optional<std::size_t> found;
    for (std::size_t s = 0; s < spans.size(); ++s) {
        if (!(span_overlap(item, spans[s]) > 0.0f)) continue;
        if (found) return std::nullopt;
        found = s;
    }
    return found;
}

bool any_item_taken(const LayoutRegion& region, const PageCascadeInput& input, const CascadeRecords& records) {
    for (std::size_t i = 0; i < region.item_map.size(); ++i) {
        auto doc = index_through(input.entries, region.item_map[i]);
        if (doc && records.table_item_indices.contains(*doc)) return true;
    }
    return false;
}

// Heights of the items, top first, a run of values within 3 of each other
// kept as its first value.
std::vector<float> row_positions(std::span<const TextItem> items) {
    std::vector<float> ys;
    ys.reserve(items.size());
    for (const auto& item : items) ys.push_back(item.y);
    std::sort(ys.begin(), ys.end(), [](float a, float b) { return total_less(b, a); });
    std::vector<float> kept;
    for (float y : ys) {
        if (kept.empty() || !(std::fabs(y - kept.back()) < kRowPositionTolerance)) kept.push_back(y);
    }
    return kept;
}

// The row heights of the column lines, top first; nothing when there are not
// 3 to 40 of them.
std::optional<std::vector<float>> line_rows(const std::vector<std::vector<TextLine>>& columns) {
    std::vector<float> rows;
    for (const auto& lines : columns) {
        for (const auto& line : lines) {
            const bool near = std::any_of(rows.begin(), rows.end(),
                                          [&](float row) { return std::fabs(row - line.y) < kRowTolerance; });
            if (near) continue;
            rows.push_back(line.y);
            if (rows.size() > kMaxRows) return std::nullopt;
        }
    }
    if (rows.size() < kMinRows) return std::nullopt;
    std::sort(rows.begin(), rows.end(), [](float a, float b) { return total_less(b, a); });
    return rows;
}

std::vector<std::vector<TextLine>> column_lines(const LayoutRegion& region, std::span<const ColumnSpan> spans) {
    std::vector<std::vector<TextItem>> column_items(spans.size());
    for (const auto& item : region.items) {
        std::size_t overlapping = 0;
        std::size_t best = 0;
        float best_overlap = 0.0f;
        for (std::size_t s = 0; s < spans.size(); ++s) {
            const float overlap = span_overlap(item, spans[s]);
            if (!(overlap > 0.0f)) continue;
            ++overlapping;
            if (overlap > best_overlap) {
                best = s;
                best_overlap = overlap;
            }
        }
        if (overlapping >= kMaxOverlappedSpans) continue;
        column_items[best].push_back(item);
    }
    std::vector<std::vector<TextLine>> lines;
    lines.reserve(spans.size());
    for (auto& items : column_items) lines.push_back(layout_page_lines(std::move(items), {}, {}));
    return lines;
}

std::size_t trimmed_length(const std::string& cell) { return trim(cell).size(); }

void add_segment_from_rect(const PageRect& rect, std::uint32_t page, std::vector<PageSegment>& out) {
    const RectBox box = normalise_rect(rect);
    const float w = box.width;
    const float h = box.height;
    if (w >= kMinThinRectLength && h < kMaxThinRectThickness) {
        const float y = box.y + h * 0.5f;
        out.push_back({box.x, y, box.x + w, y, page});
    } else if (w < kMaxThinRectThickness && h >= kMinThinRectLength) {
        const float x = box.x + w * 0.5f;
        out.push_back({x, box.y, x, box.y + h, page});
    }
}

}  // namespace

std::vector<ColumnSpan> refine_spans_by_rows(std::vector<ColumnSpan> spans, std::span<const TextItem> items) {
    const std::vector<float> rows = row_positions(items);
    const std::size_t visited = std::min<std::size_t>(rows.size(), kRefinedRows);
    for (std::size_t r = 0; r < visited; ++r) {
        std::vector<const TextItem*> row_items;
        for (const auto& item : items) {
            if (std::fabs(item.y - rows[r]) < kRowPositionTolerance) row_items.push_back(&item);
        }
        if (row_items.size() < spans.size()) continue;
        std::vector<ColumnSpan> refined;
        bool split = false;
        for (const auto& span : spans) {
            std::vector<const TextItem*> inside;
            for (const TextItem* item : row_items) {
                if (span.left <= item->x && item->x < span.right) inside.push_back(item);
            }
            if (inside.size() < kMinSplitItems) {
                refined.push_back(span);
                continue;
            }
            std::vector<float> xs;
            for (const TextItem* item : inside) xs.push_back(item->x);
            std::sort(xs.begin(), xs.end(), total_less);
            const float x0 = xs[0];
            const float x1 = xs[1];
            const TextItem* first = *std::find_if(inside.begin(), inside.end(),
                                                  [&](const TextItem* item) { return item->x == x0; });
            const float boundary = (x0 + first->width + x1) * 0.5f;
            refined.push_back({span.left, boundary});
            refined.push_back({boundary, span.right});
            split = true;
        }
        if (split) return refined;
    }
    return spans;
}

bool accept_column_table(const CellGrid& cells, std::size_t span_count, std::size_t row_count) {
    std::size_t filled = 0;
    std::size_t total_length = 0;
    std::size_t long_cells = 0;
    std::size_t rows_with_two = 0;
    std::vector<std::size_t> per_column(span_count, 0);
    for (const auto& row : cells) {
        std::size_t in_row = 0;
        for (std::size_t c = 0; c < row.size(); ++c) {
            const std::size_t length = trimmed_length(row[c]);
            if (length == 0) continue;
            ++filled;
            ++in_row;
            total_length += length;
            if (length >= kLongCellBytes) ++long_cells;
            if (c < per_column.size()) ++per_column[c];
        }
        if (in_row >= kMinRowCells) ++rows_with_two;
    }
    const auto f = [](std::size_t v) { return static_cast<float>(v); };
    if (!(f(filled) / f(span_count * row_count) >= kMinFilledShare)) return false;
    if (kTwoCellRowsFactor * rows_with_two < row_count) return false;
    if (!(f(total_length) / f(filled) <= kMaxMeanCellBytes)) return false;
    if (!(f(long_cells) / f(filled) <= kMaxLongCellShare)) return false;
    if (!(f(count_sentence_cells(cells)) / f(filled) <= kMaxSentenceShare)) return false;
    const std::size_t fullest = per_column.empty() ? 0 : *std::max_element(per_column.begin(), per_column.end());
    return f(fullest) / f(filled) <= kMaxColumnShare;
}

void build_column_table(const LayoutRegion& region, const PageCascadeInput& input, CascadeRecords& records) {
    if (region.items.empty() || region.rects.size() > kMaxRegionRects || region.segments.size() >= kMaxRegionSegments) return;
    if (any_item_taken(region, input, records)) return;
    std::vector<ColumnSpan> spans = region.columns ? *region.columns : detect_columns(region.items, input.page, false);
    if (spans.size() < kMinColumnSpans) return;
    spans = refine_spans_by_rows(std::move(spans), region.items);

    const auto lines = column_lines(region, spans);
    if (is_multi_column_text(lines, spans)) return;
    const auto rows = line_rows(lines);
    if (!rows) return;

    CellGrid cells(rows->size(), std::vector<std::string>(spans.size()));
    std::vector<std::size_t> placed;
    for (std::size_t i = 0; i < region.items.size(); ++i) {
        const TextItem& item = region.items[i];
        auto span = single_overlapping_span(item, spans);
        if (!span) continue;
        auto row = std::find_if(rows->begin(), rows->end(), [&](float r) { return std::fabs(r - item.y) < kRowTolerance; });
        if (row == rows->end()) continue;
        std::string& cell = cells[static_cast<std::size_t>(row - rows->begin())][*span];
        if (!cell.empty()) cell += ' ';
        cell += item.text;
        placed.push_back(i);
    }
    if (!accept_column_table(cells, spans.size(), rows->size())) return;

    std::vector<float> columns;
    columns.reserve(spans.size());
    for (const auto& span : spans) columns.push_back(span.left);
    const DetectedTable table = new_detected_table(std::move(columns), *rows, std::move(cells), std::move(placed));
    file_region_table(table, region, std::nullopt, nullptr, input, records);
}

std::vector<PageSegment> segments_from_thin_rects(std::span<const PageRect> rects, std::uint32_t page) {
    std::vector<PageSegment> segments;
    for (const auto& rect : rects) {
        if (rect.page == page) add_segment_from_rect(rect, page, segments);
    }
    return segments;
}

void page_table_fallback(const PageRegions& regions, const PageCascadeInput& input, CascadeRecords& records) {
    if (records.tables_by_page.contains(input.page)) return;
    const std::vector<PageSegment> segments = segments_from_thin_rects(input.rects, input.page);
    if (segments.size() >= kMinRuleSegments) {
        for (const auto& table : detect_line_tables(input.items, segments, input.page)) {
            std::vector<std::size_t> documents;
            for (auto k : table.item_indices) {
                if (auto doc = index_through(input.entries, k)) documents.push_back(*doc);
            }
            file_detected_table(table, documents, input.page, records.table_item_indices, records.tables_by_page);
        }
    }
    if (!regions.whole_page || records.tables_by_page.contains(input.page) || regions.whole_page->items.empty()) {
        return;
    }
    const LayoutRegion& whole = *regions.whole_page;
    for (const auto& table : detect_heuristic_tables(whole.items, regions.column_count >= 2, input.body_size)) {
        file_region_table(table, whole, std::nullopt, nullptr, input, records);
    }
}

}  // namespace folioscope
