#include "layout/column_boxes.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "layout/text_measures.hpp"

namespace folioscope {

namespace {

// Items whose baselines are nearer than this, in points, stand in one row.
constexpr float kBoxRowTolerance = 3.0f;
// The gutter between the blocks is at least this many points wide; items
// nearer each other than that belong to one block.
constexpr float kMinBoxGutter = 15.0f;
// Each block is at least this wide, in points (a column of running text)...
constexpr float kMinBoxColumnWidth = 120.0f;
// ...and holds at least this many rows of text: a few lines of each side.
constexpr std::size_t kMinBoxRows = 5;
// At most this many boxes, those of the most rows, are handed back, so that
// judging them costs a few passes over the page's items.
constexpr std::size_t kMaxBoxes = 4;
// Text of a stretch scattered into more pieces than this is no box.
constexpr std::size_t kMaxPieces = 64;

// An x interval covered by text.
struct Piece {
    float left = 0.0f;
    float right = 0.0f;
};

bool starts_before(const Piece& a, const Piece& b) { return a.left < b.left; }

// Merges, in place, the ascending pieces that stand nearer than a gutter.
void merge_near_pieces(std::vector<Piece>& pieces) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (kept > 0 && pieces[i].left - pieces[kept - 1].right < kMinBoxGutter) {
            pieces[kept - 1].right = std::max(pieces[kept - 1].right, pieces[i].right);
        } else {
            pieces[kept++] = pieces[i];
        }
    }
    pieces.resize(kept);
}

// The page's items, finite ones only, from the top down.
std::vector<const TextItem*> items_from_the_top(std::span<const TextItem> items, std::uint32_t page) {
    std::vector<const TextItem*> refs;
    for (const auto& item : items) {
        if (item.page == page && std::isfinite(item.x) && std::isfinite(item.y) && std::isfinite(right_end(item))) {
            refs.push_back(&item);
        }
    }
    // Items mostly come from the top down already; the stable sort would
    // leave them as they are.
    const auto from_the_top = [](const TextItem* a, const TextItem* b) { return total_less(b->y, a->y); };
    if (!std::is_sorted(refs.begin(), refs.end(), from_the_top)) sort_stably(refs.begin(), refs.end(), from_the_top);
    return refs;
}

// One row of items, [first, end) of the items from the top down.
struct Row {
    std::size_t first = 0;
    std::size_t end = 0;
};

// Rows: each opened by its highest item, whose baseline the others stay near.
std::vector<Row> rows_of(const std::vector<const TextItem*>& refs) {
    std::vector<Row> rows;
    for (std::size_t i = 0; i < refs.size(); ++i) {
        if (rows.empty() || !(std::fabs(refs[rows.back().first]->y - refs[i]->y) < kBoxRowTolerance)) {
            rows.push_back({i, i});
        }
        rows.back().end = i + 1;
    }
    return rows;
}

// A stretch of rows, [first_row, end_row), whose pieces taken together still
// leave a gutter.
struct Stretch {
    std::size_t first_row = 0;
    std::size_t end_row = 0;
    std::vector<Piece> pieces;
};

// Whether the stretch is a box of two blocks, each wide enough and with
// text in enough of its rows.
bool is_two_block_box(const Stretch& stretch, const std::vector<Row>& rows,
                      const std::vector<const TextItem*>& refs) {
    if (stretch.pieces.size() != 2) return false;
    const Piece& left = stretch.pieces[0];
    const Piece& right = stretch.pieces[1];
    if (left.right - left.left < kMinBoxColumnWidth || right.right - right.left < kMinBoxColumnWidth) return false;
    std::size_t left_rows = 0;
    std::size_t right_rows = 0;
    for (std::size_t r = stretch.first_row; r < stretch.end_row; ++r) {
        const auto first = refs.begin() + static_cast<std::ptrdiff_t>(rows[r].first);
        const auto end = refs.begin() + static_cast<std::ptrdiff_t>(rows[r].end);
        if (std::any_of(first, end, [&](const TextItem* item) { return item->x <= left.right; })) ++left_rows;
        if (std::any_of(first, end, [&](const TextItem* item) { return item->x >= right.left; })) ++right_rows;
    }
    return left_rows >= kMinBoxRows && right_rows >= kMinBoxRows;
}

BandColumns box_of(const Stretch& stretch, const std::vector<Row>& rows, const std::vector<const TextItem*>& refs) {
    const Piece& left = stretch.pieces[0];
    const Piece& right = stretch.pieces[1];
    const float middle = (left.right + right.left) * 0.5f;
    return {{ColumnSpan{left.left, middle}, ColumnSpan{middle, right.right}}, refs[rows[stretch.first_row].first]->y,
            refs[rows[stretch.end_row - 1].end - 1]->y};
}

// `pieces` becomes the merged pieces of the items of one row.
void pieces_of_row(std::vector<Piece>& pieces, const Row& row, const std::vector<const TextItem*>& refs) {
    pieces.clear();
    for (std::size_t i = row.first; i < row.end; ++i) pieces.push_back({refs[i]->x, right_end(*refs[i])});
    std::sort(pieces.begin(), pieces.end(), starts_before);
    merge_near_pieces(pieces);
}

// `united` becomes the merged pieces of two ascending lists of pieces.
void unite(std::vector<Piece>& united, const std::vector<Piece>& a, const std::vector<Piece>& b) {
    united.clear();
    std::merge(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(united), starts_before);
    merge_near_pieces(united);
}

// Rows join the open stretch while its text, merged, keeps a gutter; a row
// that closes every gutter (a line across the page) ends the stretch and
// opens the next one. Text scattered into more pieces than a box has ends a
// stretch too, which keeps the merging cheap.
std::vector<Stretch> stretches_of(const std::vector<Row>& rows, const std::vector<const TextItem*>& refs) {
    std::vector<Stretch> stretches;
    Stretch open;
    std::vector<Piece> own;
    std::vector<Piece> united;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        pieces_of_row(own, rows[r], refs);
        if (open.end_row > open.first_row) {
            unite(united, open.pieces, own);
            if (united.size() >= 2 && united.size() <= kMaxPieces) {
                std::swap(open.pieces, united);
                open.end_row = r + 1;
                continue;
            }
            if (open.pieces.size() == 2) stretches.push_back(open);
        }
        if (own.size() > kMaxPieces) {
            open = Stretch{};
            continue;
        }
        open.first_row = r;
        open.end_row = r + 1;
        open.pieces = own;
    }
    if (open.end_row > open.first_row && open.pieces.size() == 2) stretches.push_back(open);
    return stretches;
}

}  // namespace

std::vector<BandColumns> detect_column_boxes(std::span<const TextItem> items, std::uint32_t page) {
    const auto refs = items_from_the_top(items, page);
    const auto rows = rows_of(refs);
    std::vector<Stretch> found;
    for (auto& stretch : stretches_of(rows, refs)) {
        if (is_two_block_box(stretch, rows, refs)) found.push_back(std::move(stretch));
    }
    sort_stably(found.begin(), found.end(), [](const Stretch& a, const Stretch& b) {
        return a.end_row - a.first_row > b.end_row - b.first_row;
    });
    if (found.size() > kMaxBoxes) found.resize(kMaxBoxes);
    std::vector<BandColumns> boxes;
    for (const auto& stretch : found) boxes.push_back(box_of(stretch, rows, refs));
    return boxes;
}

}  // namespace folioscope
