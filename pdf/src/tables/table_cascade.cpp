#include "tables/table_cascade.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "layout/column_gutters.hpp"
#include "layout/text_columns.hpp"
#include "tables/cluster_grid_tables.hpp"
#include "tables/column_tables.hpp"
#include "tables/monospace_columns.hpp"
#include "tables/page_heuristic_tables.hpp"
#include "tables/rect_areas.hpp"
#include "tables/prose_lines.hpp"
#include "tables/detect_rect_tables.hpp"
#include "tables/line_tables.hpp"
#include "tables/struct_tables.hpp"

namespace folioscope {

namespace {

// Rectangles narrower or lower than this, in points, are left out of the
// area split, as are those wider than this multiple of the median width.
constexpr float kMinAreaBoxSide = 5.0f;
constexpr float kMaxAreaBoxWidthFactor = 10.0f;
// The area split needs at least this many boxes...
constexpr std::size_t kMinAreaSplitBoxes = 60;
// ...grouped into dense fields (see `dense_field`)...
// ...at least this many areas, and at least this many pairs on opposite
// sides overlapping in height by more than this share of the lower.
constexpr std::size_t kMinSplitAreas = 4;
constexpr std::size_t kMinStraddlingPairs = 3;
constexpr float kMinStraddleOverlap = 0.5f;
// A table across a gutter has at least this share of numeric items on each
// side, and this share of each side's items on a line (within the tolerance
// in points) of the other side.
constexpr float kMinSideNumericShare = 0.3f;
constexpr float kSharedLineTolerance = 2.0f;
constexpr float kMinSharedLineShare = 0.6f;
// An item this many points outside every span belongs to the nearest one.
constexpr float kSpanSlack = 2.0f;
// A structure table is filed for a region when it holds this share of the
// region's items.
constexpr float kMinStructItemShare = 0.5f;

// The box of one group of touching rectangles.
struct AreaBox {
    float top = 0.0f;
    float bottom = 0.0f;
    float left = 0.0f;
    float right = 0.0f;
    float middle() const { return (left + right) * 0.5f; }
    float height() const { return top - bottom; }
};

// The page's rectangles as boxes of at least 5 x 5, the very wide ones
// (more than ten median widths) removed.
std::vector<RectBox> area_split_boxes(std::span<const PageRect> rects, std::uint32_t page) {
    std::vector<RectBox> boxes;
    for (const auto& rect : rects) {
        if (rect.page != page) continue;
        RectBox box = normalise_rect(rect);
        if (box.width < kMinAreaBoxSide || box.height < kMinAreaBoxSide) continue;
        boxes.push_back(box);
    }
    if (boxes.size() < kMinAreaSplitBoxes) return {};
    const float limit = kMaxAreaBoxWidthFactor * median_width(boxes);
    std::erase_if(boxes, [&](const RectBox& box) { return box.width > limit; });
    return boxes;
}

std::vector<AreaBox> rect_area_boxes(std::span<const RectBox> boxes, PageRectClusters& clusters) {
    std::vector<AreaBox> areas;
    for (const auto& group : clusters.groups(boxes, dense_field::min_cluster)) {
        if (group.size() < dense_field::min_boxes) continue;
        std::vector<RectBox> members;
        members.reserve(group.size());
        for (auto index : group) members.push_back(boxes[index]);
        const BoxBounds b = bounds_of(members);
        const AreaBox area{b.top, b.bottom, b.left, b.right};
        const float width = area.right - area.left;
        const float height = area.height();
        if (width >= dense_field::min_width && width <= dense_field::max_width && height >= dense_field::min_height && height <= dense_field::max_height) {
            areas.push_back(area);
        }
    }
    return areas;
}

// The page's items are viewed in place: they outlive the page's cascade.
LayoutRegion whole_page_region(std::span<const TextItem> page_items, std::uint32_t page,
                               std::span<const PageRect> rects, std::span<const PageSegment> segments,
                               const std::vector<ColumnSpan>& page_columns) {
    LayoutRegion region;
    region.items = page_items;
    region.columns = page_columns;
    region.item_map.resize(page_items.size());
    for (std::size_t i = 0; i < page_items.size(); ++i) region.item_map[i] = i;
    for (const auto& rect : rects) {
        if (rect.page == page) region.rects.push_back(rect);
    }
    for (const auto& segment : segments) {
        if (segment.page == page) region.segments.push_back(segment);
    }
    return region;
}

std::vector<LayoutRegion> regions_from_spans(std::span<const ColumnSpan> spans, std::span<const TextItem> page_items,
                                             std::uint32_t page, std::span<const PageRect> rects,
                                             std::span<const PageSegment> segments) {
    std::vector<LayoutRegion> regions(spans.size());
    for (std::size_t i = 0; i < page_items.size(); ++i) {
        auto span = owning_span(spans, page_items[i].x);
        if (!span) continue;
        regions[*span].owned_items.push_back(page_items[i]);
        regions[*span].item_map.push_back(i);
    }
    for (auto& region : regions) region.items = region.owned_items;
    for (std::size_t s = 0; s < spans.size(); ++s) {
        const auto [left, right] = spans[s];
        regions[s].rects = rects_over_span(rects, page, left, right);
        for (const auto& segment : segments) {
            if (segment.page != page) continue;
            if (std::max(segment.x1, segment.x2) > left && std::min(segment.x1, segment.x2) < right) {
                regions[s].segments.push_back(segment);
            }
        }
    }
    return regions;
}

std::optional<std::size_t> document_index(const LayoutRegion& region,
                                          std::optional<std::span<const std::size_t>> region_indices,
                                          std::span<const std::size_t> entries, std::size_t index) {
    std::optional<std::size_t> local = index;
    if (region_indices) local = index_through(*region_indices, index);
    if (!local) return std::nullopt;
    auto page_local = index_through(region.item_map, *local);
    if (!page_local) return std::nullopt;
    return index_through(entries, *page_local);
}

float numeric_share(std::span<const TextItem* const> side) {
    return static_cast<float>(count_numeric_cells(side)) / static_cast<float>(side.size());
}

// Whether the two gutter spans hold one table rather than two columns of
// text, so that a wide table is not written as two (its left half, then
// its right half): the gutter falls between number columns. Both sides
// hold numbers (columns of prose hold few), and most items on each side
// share their line with an item on the other side.
bool one_table_across_gutter(std::span<const TextItem> page_items, std::span<const ColumnSpan> spans) {
    const float gutter = spans[0].right;
    std::vector<const TextItem*> left;
    std::vector<const TextItem*> right;
    for (const TextItem& item : page_items) {
        (item.x + 0.5f * item.width < gutter ? left : right).push_back(&item);
    }
    if (left.empty() || right.empty()) return false;
    if (numeric_share(left) < kMinSideNumericShare || numeric_share(right) < kMinSideNumericShare) return false;
    const auto shared_lines = [](std::span<const TextItem* const> side, std::span<const TextItem* const> other) {
        return static_cast<float>(count_same_line_items(side, other, kSharedLineTolerance)) / static_cast<float>(side.size());
    };
    return shared_lines(left, right) >= kMinSharedLineShare && shared_lines(right, left) >= kMinSharedLineShare;
}

// Whether filled bands run across the gutter: four or more rectangles low
// enough to be rows, each reaching well into both sides. Such bands are the
// rows of one table shaded across its width, whose column gap only looks
// like a gutter between two columns of text.
bool bands_cross_gutter(std::span<const PageRect> rects, std::uint32_t page, float gutter) {
    constexpr float kReach = 20.0f;         // into each side
    constexpr float kMaxBandHeight = 60.0f;  // a few lines of text at most
    constexpr std::size_t kMinBands = 4;
    std::size_t bands = 0;
    for (const PageRect& rect : rects) {
        if (rect.page != page) continue;
        const float left = std::fmin(rect.x, rect.x + rect.width);
        const float right = std::fmax(rect.x, rect.x + rect.width);
        const float height = std::fabs(rect.height);
        if (left < gutter - kReach && right > gutter + kReach && height > 0.0f && height <= kMaxBandHeight) ++bands;
        if (bands >= kMinBands) return true;
    }
    return false;
}

}  // namespace

std::optional<std::size_t> owning_span(std::span<const ColumnSpan> spans, float x) {
    for (std::size_t s = 0; s < spans.size(); ++s) {
        if (spans[s].left <= x && x < spans[s].right) return s;
    }
    for (std::size_t s = 0; s < spans.size(); ++s) {
        if (spans[s].left - kSpanSlack <= x && x < spans[s].right + kSpanSlack) return s;
    }
    return std::nullopt;
}

std::optional<std::array<ColumnSpan, 2>> split_by_rect_areas(std::span<const TextItem> page_items,
                                                             std::uint32_t page, std::span<const PageRect> rects) {
    PageRectClusters clusters;
    return split_by_rect_areas(page_items, page, rects, clusters);
}

std::optional<std::array<ColumnSpan, 2>> split_by_rect_areas(std::span<const TextItem> page_items,
                                                             std::uint32_t page, std::span<const PageRect> rects,
                                                             PageRectClusters& clusters) {
    const std::vector<RectBox> boxes = area_split_boxes(rects, page);
    if (boxes.size() < kMinAreaSplitBoxes) return std::nullopt;
    const std::vector<AreaBox> areas = rect_area_boxes(boxes, clusters);
    if (areas.size() < kMinSplitAreas || page_items.empty()) return std::nullopt;

    float min_x = page_items.front().x;
    float max_right = page_items.front().x + page_items.front().width;
    for (const auto& item : page_items) {
        min_x = std::fmin(min_x, item.x);
        max_right = std::fmax(max_right, item.x + item.width);
    }
    const float centre = (min_x + max_right) * 0.5f;

    std::size_t straddling = 0;
    for (std::size_t a = 0; a < areas.size(); ++a) {
        for (std::size_t b = a + 1; b < areas.size(); ++b) {
            const float overlap = std::min(areas[a].top, areas[b].top) - std::max(areas[a].bottom, areas[b].bottom);
            const float smaller = std::min(areas[a].height(), areas[b].height());
            const bool a_left = areas[a].middle() < centre;
            const bool b_left = areas[b].middle() < centre;
            if (overlap > kMinStraddleOverlap * smaller && a_left != b_left) ++straddling;
        }
    }
    if (straddling < kMinStraddlingPairs) return std::nullopt;

    std::optional<float> left_edge;   // largest right edge of the left areas
    std::optional<float> right_edge;  // smallest left edge of the right areas
    for (const auto& area : areas) {
        if (area.middle() < centre) {
            left_edge = left_edge ? std::max(*left_edge, area.right) : area.right;
        } else {
            right_edge = right_edge ? std::min(*right_edge, area.left) : area.left;
        }
    }
    if (!left_edge || !right_edge) return std::nullopt;
    const float split = (*left_edge + *right_edge) * 0.5f;
    return std::array<ColumnSpan, 2>{ColumnSpan{min_x, split}, ColumnSpan{split, max_right}};
}

PageRegions build_page_regions(std::uint32_t page, std::span<const TextItem> page_items,
                               std::span<const PageRect> rects, std::span<const PageSegment> segments,
                               AreaColumnSpans& area_column_spans) {
    PageRectClusters clusters;
    return build_page_regions(page, page_items, rects, segments, area_column_spans, clusters);
}

PageRegions build_page_regions(std::uint32_t page, std::span<const TextItem> page_items,
                               std::span<const PageRect> rects, std::span<const PageSegment> segments,
                               AreaColumnSpans& area_column_spans, PageRectClusters& clusters) {
    PageRegions result;
    const std::vector<ColumnSpan> page_columns = detect_columns(page_items, page, false);
    result.column_count = page_columns.size();
    std::vector<ColumnSpan> spans = detect_column_gutters(page_items);
    if (spans.size() == 2 && (one_table_across_gutter(page_items, spans) ||
                              bands_cross_gutter(rects, page, spans[0].right))) {
        spans.clear();
    }
    if (spans.size() != 2) {
        spans.clear();
        if (auto split = split_by_rect_areas(page_items, page, rects, clusters)) {
            spans.assign(split->begin(), split->end());
            area_column_spans[page] = *split;
        }
    }
    if (spans.empty()) {
        result.regions.push_back(whole_page_region(page_items, page, rects, segments, page_columns));
        return result;
    }
    result.regions = regions_from_spans(spans, page_items, page, rects, segments);
    result.whole_page = whole_page_region(page_items, page, rects, segments, page_columns);
    return result;
}

bool file_region_table(const DetectedTable& table, const LayoutRegion& region,
                       std::optional<std::span<const std::size_t>> region_indices, ConsumedItems* consumed,
                       const PageCascadeInput& input, CascadeRecords& records) {
    std::vector<std::size_t> documents;
    documents.reserve(table.item_indices.size());
    for (auto index : table.item_indices) {
        if (auto doc = document_index(region, region_indices, input.entries, index)) documents.push_back(*doc);
    }
    if (!file_detected_table(table, documents, input.page, records.table_item_indices, records.tables_by_page)) {
        return false;
    }
    if (consumed) consumed->insert(table.item_indices.begin(), table.item_indices.end());
    return true;
}

RegionDetection run_region_detectors(const LayoutRegion& region, const PageCascadeInput& input,
                                     CascadeRecords& records) {
    PageRectClusters clusters;
    return run_region_detectors(region, input, records, clusters);
}

RegionDetection run_region_detectors(const LayoutRegion& region, const PageCascadeInput& input,
                                     CascadeRecords& records, PageRectClusters& clusters) {
    RegionDetection result;
    const std::size_t n = region.items.size();
    if (!input.struct_tables.empty()) {
        for (const auto& table : detect_struct_tables(region.items, input.struct_tables, input.page)) {
            const float share = static_cast<float>(table.item_indices.size()) / static_cast<float>(n);
            if (share >= kMinStructItemShare) file_region_table(table, region, std::nullopt, &result.consumed, input, records);
        }
    }
    RectTablesResult rect = detect_rect_tables(region.items, region.rects, input.page, clusters);
    for (const auto& table : rect.tables) {
        const bool clash = std::any_of(table.item_indices.begin(), table.item_indices.end(),
                                       [&](std::size_t index) { return result.consumed.contains(index); });
        if (!clash) file_region_table(table, region, std::nullopt, &result.consumed, input, records);
    }
    result.clusters = std::move(rect.areas);
    if (result.consumed.empty()) {
        std::vector<std::size_t> drawing_items;
        for (const auto& table : detect_line_tables(region.items, region.segments, input.page, &drawing_items)) {
            file_region_table(table, region, std::nullopt, &result.consumed, input, records);
        }
        // The labels of a drawing are text: no later pass reads them as a table.
        result.consumed.insert(drawing_items.begin(), drawing_items.end());
    }
    return result;
}

namespace {

// Items set in two or more columns of running prose. The gutter split of the
// page leaves pages of three or more columns whole, and the alignment
// detector would read their lines across the columns as table rows, so such
// a region is left to the reading-order layout instead.
bool reads_as_prose_columns(std::span<const TextItem> items, const std::vector<ColumnSpan>& spans) {
    if (spans.size() < 2) return false;
    std::vector<const TextItem*> refs;
    refs.reserve(items.size());
    for (const TextItem& item : items) refs.push_back(&item);
    return is_prose_column(spans, refs);
}

}  // namespace

void run_remainder_heuristic(const LayoutRegion& region, const ConsumedItems& consumed,
                             const PageCascadeInput& input, CascadeRecords& records) {
    // With nothing consumed the region's own items are the remainder, so
    // they are used in place rather than copied.
    std::vector<TextItem> kept;
    std::vector<std::size_t> indices;
    indices.reserve(region.items.size());
    for (std::size_t i = 0; i < region.items.size(); ++i) {
        if (!consumed.contains(i)) indices.push_back(i);
    }
    std::span<const TextItem> items = region.items;
    const bool all_kept = indices.size() == region.items.size();
    if (!all_kept) {
        kept.reserve(indices.size());
        for (auto i : indices) kept.push_back(region.items[i]);
        items = kept;
    }
    const std::vector<ColumnSpan> spans =
        all_kept && region.columns ? *region.columns : detect_columns(items, input.page, false);
    PageHeuristicContext context{input.body_size, region.item_map, input.entries,
                                 records.table_item_indices, records.tables_by_page, input.page};
    if (!reads_as_prose_columns(items, spans)) {
        detect_page_heuristic_tables(context, items, indices);
        return;
    }
    // Prose columns: their lines would read across the columns as table
    // rows, so only what lies off them is searched (a table set in one
    // column or across both, its label rows and short lines with it).
    const std::vector<bool> prose = items_on_prose_lines(items, spans);
    std::vector<TextItem> off_prose;
    std::vector<std::size_t> off_indices;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (prose[i]) continue;
        off_prose.push_back(items[i]);
        off_indices.push_back(indices[i]);
    }
    detect_page_heuristic_tables(context, off_prose, off_indices);
}

namespace {

void run_cascade_over(const PageCascadeInput& input, CascadeRecords& records, PageRectClusters& clusters) {
    const PageRegions regions = build_page_regions(input.page, input.items, input.rects, input.segments,
                                                   records.area_column_spans, clusters);
    for (const auto& region : regions.regions) {
        if (region.items.empty()) continue;
        RegionDetection detection = run_region_detectors(region, input, records, clusters);
        if (!detection.consumed.empty()) {
            run_remainder_heuristic(region, detection.consumed, input, records);
        } else {
            run_tableless_region_passes(region, detection.clusters, input, records, detection.consumed);
        }
        build_column_table(region, input, records);
    }
    page_table_fallback(regions, input, records);
}

}  // namespace

namespace {

// A page is read with its fixed-pitch runs cut at most this many times; a
// run a table took only in part is left out, whole, the next time.
constexpr std::size_t kMaxSplitRounds = 3;

// The runs (page-local) of which a filed table took some pieces and left
// others: the pieces left would be lost with the run.
std::vector<bool> runs_taken_in_part(const MonospaceSplit& split, const TableItemIndices& taken_pieces,
                                     std::size_t run_count) {
    std::vector<bool> some_taken(run_count, false);
    std::vector<bool> some_left(run_count, false);
    for (std::size_t p = 0; p < split.items.size(); ++p) {
        (taken_pieces.contains(p) ? some_taken : some_left)[split.entries[p]] = true;
    }
    std::vector<bool> in_part(run_count, false);
    for (std::size_t r = 0; r < run_count; ++r) in_part[r] = some_taken[r] && some_left[r];
    return in_part;
}

// The pieces of the runs not kept whole.
MonospaceSplit without_runs(const MonospaceSplit& split, const std::vector<bool>& kept_whole) {
    MonospaceSplit kept;
    for (std::size_t p = 0; p < split.items.size(); ++p) {
        if (kept_whole[split.entries[p]]) continue;
        kept.items.push_back(split.items[p]);
        kept.entries.push_back(split.entries[p]);
    }
    return kept;
}

// The page-local run of each piece (the split is made over page-local
// numbers).
std::vector<std::size_t> page_local_numbers(std::size_t count) {
    std::vector<std::size_t> numbers(count);
    for (std::size_t i = 0; i < count; ++i) numbers[i] = i;
    return numbers;
}

// The page's records, filed over pieces, added to the document's: a table
// taking a piece takes the run it came from.
void add_page_records(CascadeRecords page_records, std::span<const std::size_t> piece_runs,
                      std::span<const std::size_t> entries, std::uint32_t page, CascadeRecords& records) {
    for (const std::size_t piece : page_records.table_item_indices) {
        records.table_item_indices.insert(entries[piece_runs[piece]]);
    }
    auto& filed = records.tables_by_page[page];
    for (auto& table : page_records.tables_by_page[page]) filed.push_back(std::move(table));
    if (filed.empty()) records.tables_by_page.erase(page);
    if (auto spans = page_records.area_column_spans.find(page); spans != page_records.area_column_spans.end()) {
        records.area_column_spans[page] = spans->second;
    }
}

}  // namespace

// A page whose fixed-pitch runs hold column gaps is read with those runs cut
// at the gaps; a table taking any piece takes the run it came from. A table
// must take every piece of a run or none: a run a table took only in part (a
// note under the table, or a row with a remark past the last column) is left
// out of the table passes, whole, and the page read again, so that no piece
// of it is lost.
void run_page_table_cascade(const PageCascadeInput& input, CascadeRecords& records) {
    const std::vector<std::size_t> runs = page_local_numbers(input.items.size());
    std::vector<bool> kept_whole(input.items.size(), false);
    // Every round reads the same rectangles.
    PageRectClusters clusters;
    for (std::size_t round = 0; round < kMaxSplitRounds; ++round) {
        std::optional<MonospaceSplit> split = split_monospace_columns(input.items, runs, kept_whole);
        if (!split && round == 0) break;
        // Once no run is cut any more, the runs are read as they stand.
        if (!split) split = MonospaceSplit{{input.items.begin(), input.items.end()}, runs};
        const MonospaceSplit pieces_read = without_runs(*split, kept_whole);
        const std::vector<std::size_t> pieces = page_local_numbers(pieces_read.items.size());
        PageCascadeInput split_input = input;
        split_input.items = pieces_read.items;
        split_input.entries = pieces;
        CascadeRecords page_records;
        run_cascade_over(split_input, page_records, clusters);
        const std::vector<bool> in_part =
            runs_taken_in_part(pieces_read, page_records.table_item_indices, input.items.size());
        if (std::find(in_part.begin(), in_part.end(), true) == in_part.end()) {
            add_page_records(std::move(page_records), pieces_read.entries, input.entries, input.page, records);
            return;
        }
        for (std::size_t r = 0; r < in_part.size(); ++r) kept_whole[r] = kept_whole[r] || in_part[r];
    }
    run_cascade_over(input, records, clusters);
}

}  // namespace folioscope
