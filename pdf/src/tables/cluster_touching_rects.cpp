#include "tables/cluster_touching_rects.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <tuple>

#include "tables/table_limits.hpp"

namespace folioscope {

namespace {

// Boxes within this many points of each other touch.
constexpr float kGrow = 3.0f;
// A group stops growing at this many boxes, which bounds the work per page.
constexpr std::size_t kGroupCap = 2000;
// A box spanning more grid cells than this is checked by a plain scan.
constexpr std::int64_t kMaxCellsPerBox = 64;
// When a box's cells list at least one in this many of the later boxes, a
// plain scan over the later boxes that tests cell ranges is cheaper than
// gathering and sorting the cells' lists; both visit the same boxes.
constexpr std::size_t kDenseScanShare = 4;

// A box grown by 3 on every side, with the same float arithmetic as the
// touch test, so that the grid never misses a touching pair.
struct GrownBox {
    float left;
    float bottom;
    float right;
    float top;
};

GrownBox grow(const RectBox& box) {
    return {box.x - kGrow, box.y - kGrow, right_edge(box) + kGrow, top_edge(box) + kGrow};
}

bool has_nan(const GrownBox& g) {
    return std::isnan(g.left) || std::isnan(g.bottom) || std::isnan(g.right) || std::isnan(g.top);
}

bool grown_touch(const GrownBox& a, const GrownBox& b) {
    if (has_nan(a) || has_nan(b)) return false;
    return !(a.right < b.left || a.top < b.bottom || a.left > b.right || a.bottom > b.top);
}

struct CellKey {
    std::int64_t cx;
    std::int64_t cy;
    auto operator<=>(const CellKey&) const = default;
};

struct CellEntry {
    CellKey key;
    std::uint32_t box;
    bool operator<(const CellEntry& other) const {
        return std::tie(key, box) < std::tie(other.key, other.box);
    }
};

struct CellRange {
    std::int64_t x0, y0, x1, y1;
    std::int64_t count() const { return (x1 - x0 + 1) * (y1 - y0 + 1); }
    bool meets(const CellRange& other) const {
        return x0 <= other.x1 && other.x0 <= x1 && y0 <= other.y1 && other.y0 <= y1;
    }
};

// A uniform grid: sorted (cell, box) entries. Cell size is the
// median grown extent, so a typical box covers a handful of cells; boxes that
// cover many cells (or lie at infinity) are kept on a list of wide boxes.
class TouchIndex {
public:
    explicit TouchIndex(std::span<const GrownBox> grown) : grown_(grown) {
        cell_ = pick_cell_size();
        wide_.assign(grown.size(), false);
        ranges_.assign(grown.size(), std::nullopt);
        for (std::uint32_t i = 0; i < grown.size(); ++i) {
            if (has_nan(grown[i])) continue;
            auto range = cells_of(grown[i]);
            if (!range) {
                wide_[i] = true;
                wide_list_.push_back(i);
                continue;
            }
            ranges_[i] = range;
            for (auto cx = range->x0; cx <= range->x1; ++cx) {
                for (auto cy = range->y0; cy <= range->y1; ++cy) entries_.push_back({{cx, cy}, i});
            }
        }
        std::sort(entries_.begin(), entries_.end());
    }

    bool is_wide(std::size_t i) const { return wide_[i]; }

    // Whether box j is among box i's candidates (for j above i): it is wide,
    // or it is listed in a cell that box i covers. Box i is not wide.
    bool is_candidate(std::size_t i, std::size_t j) const {
        return wide_[j] || (ranges_[j] && ranges_[i]->meets(*ranges_[j]));
    }

    // Buffers the candidate look-ups of one clustering reuse from box to box.
    struct Scratch {
        std::vector<std::span<const CellEntry>> cell_runs;
        std::vector<std::uint32_t> boxes;
    };

    // The boxes with an index above `i` that share a cell with box i or are
    // wide: the runs of each cell's entries (sorted by box) from i + 1 on,
    // and of the wide list.
    class Candidates {
    public:
        Candidates(const TouchIndex& index, std::size_t i, Scratch& scratch)
            : cell_runs_(scratch.cell_runs), boxes_(scratch.boxes) {
            cell_runs_.clear();
            auto first_box = static_cast<std::uint32_t>(i + 1);
            auto range = index.cells_of(index.grown_[i]);
            if (range) {
                for (auto cx = range->x0; cx <= range->x1; ++cx) {
                    for (auto cy = range->y0; cy <= range->y1; ++cy) {
                        CellEntry probe{{cx, cy}, first_box};
                        auto it = std::lower_bound(index.entries_.begin(), index.entries_.end(), probe);
                        auto end = std::upper_bound(it, index.entries_.end(), CellEntry{{cx, cy}, UINT32_MAX});
                        if (it != end) cell_runs_.emplace_back(&*it, static_cast<std::size_t>(end - it));
                    }
                }
            }
            auto wide = std::upper_bound(index.wide_list_.begin(), index.wide_list_.end(), first_box - 1);
            wide_run_ = std::span(wide, index.wide_list_.end());
        }

        // How many entries the cells and the wide list hold for this box, a
        // box met through several cells counted each time.
        std::size_t pending() const {
            std::size_t total = wide_run_.size();
            for (const auto& run : cell_runs_) total += run.size();
            return total;
        }

        // The candidates in ascending order, each once.
        std::span<const std::uint32_t> in_order() {
            boxes_.assign(wide_run_.begin(), wide_run_.end());
            boxes_.reserve(pending());
            for (const auto& run : cell_runs_) {
                for (const auto& entry : run) boxes_.push_back(entry.box);
            }
            std::sort(boxes_.begin(), boxes_.end());
            boxes_.erase(std::unique(boxes_.begin(), boxes_.end()), boxes_.end());
            return boxes_;
        }

    private:
        std::vector<std::span<const CellEntry>>& cell_runs_;
        std::vector<std::uint32_t>& boxes_;
        std::span<const std::uint32_t> wide_run_;
    };

private:
    float pick_cell_size() const {
        std::vector<float> extents;
        extents.reserve(grown_.size());
        for (const auto& g : grown_) {
            float extent = std::fmax(g.right - g.left, g.top - g.bottom);
            if (std::isfinite(extent)) extents.push_back(extent);
        }
        if (extents.empty()) return 1.0f;
        auto middle = extents.begin() + static_cast<std::ptrdiff_t>(extents.size() / 2);
        std::nth_element(extents.begin(), middle, extents.end());
        return std::max(*middle, 1.0f);
    }

    // Floor of value / cell, clamped far inside the 64-bit range; monotone in
    // the value, so closed intervals that meet share a cell index.
    std::int64_t cell_index(float value) const {
        double scaled = std::floor(static_cast<double>(value) / static_cast<double>(cell_));
        scaled = std::clamp(scaled, -1e15, 1e15);
        return static_cast<std::int64_t>(scaled);
    }

    // The cells a grown box covers; none for a box that is not finite or that
    // covers too many cells to list.
    std::optional<CellRange> cells_of(const GrownBox& g) const {
        if (!std::isfinite(g.left) || !std::isfinite(g.right) || !std::isfinite(g.bottom) ||
            !std::isfinite(g.top) || g.left > g.right || g.bottom > g.top) {
            return std::nullopt;
        }
        CellRange range{cell_index(g.left), cell_index(g.bottom), cell_index(g.right), cell_index(g.top)};
        if (range.x1 - range.x0 >= kMaxCellsPerBox || range.y1 - range.y0 >= kMaxCellsPerBox ||
            range.count() > kMaxCellsPerBox) {
            return std::nullopt;
        }
        return range;
    }

    std::span<const GrownBox> grown_;
    float cell_ = 1.0f;
    std::vector<CellEntry> entries_;
    std::vector<std::uint32_t> wide_list_;
    std::vector<bool> wide_;
    std::vector<std::optional<CellRange>> ranges_;
};

RectGroups single_boxes(std::size_t n) {
    RectGroups groups;
    groups.parent.resize(n);
    for (std::size_t i = 0; i < n; ++i) groups.parent[i] = i;
    groups.rank.assign(n, 0);
    groups.size.assign(n, 1);
    return groups;
}

void join_by_rank(RectGroups& groups, std::size_t ri, std::size_t rj) {
    if (groups.rank[ri] < groups.rank[rj]) {
        groups.parent[ri] = rj;
        groups.size[rj] += groups.size[ri];
        return;
    }
    groups.parent[rj] = ri;
    groups.size[ri] += groups.size[rj];
    if (groups.rank[ri] == groups.rank[rj]) ++groups.rank[ri];
}

// The joining of box i with the later boxes it touches. The root of i's
// group is kept from pair to pair (it changes only when i's group joins
// another), so a box already in i's group costs one root look-up and no
// touch test: such a pair would change nothing.
class LaterNeighbours {
public:
    LaterNeighbours(RectGroups& groups, std::span<const GrownBox> grown, std::size_t i, std::uint64_t& budget)
        : groups_(groups), grown_(grown), i_(i), root_(union_find_root(groups.parent, i)), budget_(budget) {}

    // Handles box j; false when the walk stops: the work budget ran out or
    // i's group reached the cap.
    bool visit(std::size_t j) {
        if (budget_ == 0) return false;
        --budget_;
        const std::size_t rj = union_find_root(groups_.parent, j);
        if (rj == root_ || !grown_touch(grown_[i_], grown_[j])) return true;
        join_by_rank(groups_, root_, rj);
        root_ = groups_.parent[root_] == root_ ? root_ : rj;
        return groups_.size[root_] < kGroupCap;
    }

    bool budget_left() const { return budget_ > 0; }

private:
    RectGroups& groups_;
    std::span<const GrownBox> grown_;
    std::size_t i_;
    std::size_t root_;
    std::uint64_t& budget_;
};

// Joins box i with the touching boxes after it, in ascending order, exactly
// as a scan of every later box would; false when the work budget ran out.
bool join_later_neighbours(RectGroups& groups, std::span<const GrownBox> grown, const TouchIndex& index,
                           std::size_t i, std::uint64_t& budget, TouchIndex::Scratch& scratch) {
    LaterNeighbours walk(groups, grown, i, budget);
    if (index.is_wide(i)) {
        for (std::size_t j = i + 1; j < grown.size(); ++j) {
            if (!walk.visit(j)) return walk.budget_left();
        }
        return true;
    }
    TouchIndex::Candidates candidates(index, i, scratch);
    const std::size_t later_boxes = grown.size() - i - 1;
    if (candidates.pending() * kDenseScanShare >= later_boxes) {
        for (std::size_t j = i + 1; j < grown.size(); ++j) {
            if (index.is_candidate(i, j) && !walk.visit(j)) return walk.budget_left();
        }
        return true;
    }
    for (std::uint32_t j : candidates.in_order()) {
        if (!walk.visit(j)) return walk.budget_left();
    }
    return true;
}

}  // namespace

std::size_t union_find_root(std::vector<std::size_t>& parent, std::size_t index) {
    std::size_t root = index;
    while (parent[root] != root) root = parent[root];
    while (parent[index] != root) {
        auto next = parent[index];
        parent[index] = root;
        index = next;
    }
    return root;
}

bool rects_touch(const RectBox& a, const RectBox& b) { return grown_touch(grow(a), grow(b)); }

namespace {

// Boxes are compared as bytes: four floats, no padding, and a NaN the same
// as itself.
static_assert(sizeof(RectBox) == 4 * sizeof(float));

bool same_bits(std::span<const RectBox> a, std::span<const RectBox> b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size_bytes()) == 0);
}

}  // namespace

const std::vector<RectGroup>& PageRectClusters::groups(std::span<const RectBox> boxes, std::size_t min_size) {
    for (const Clustered& entry : clustered_) {
        if (entry.min_size == min_size && same_bits(entry.boxes, boxes)) return entry.groups;
    }
    clustered_.push_back({{boxes.begin(), boxes.end()}, min_size, cluster_touching_rects(boxes, min_size)});
    return clustered_.back().groups;
}

std::vector<RectGroup> cluster_touching_rects(std::span<const RectBox> boxes, std::size_t min_size) {
    const std::size_t n = boxes.size();
    if (n == 0) return {};
    std::vector<GrownBox> grown;
    grown.reserve(n);
    for (const auto& box : boxes) grown.push_back(grow(box));
    TouchIndex index(grown);
    RectGroups groups = single_boxes(n);
    std::uint64_t budget = table_limits::touch_tests;
    TouchIndex::Scratch scratch;
    for (std::size_t i = 0; i < n; ++i) {
        if (has_nan(grown[i])) continue;
        const std::size_t group_size = groups.size[union_find_root(groups.parent, i)];
        if (group_size == n) break;  // one group holds every box: no pair can change anything
        if (group_size >= kGroupCap) continue;
        if (!join_later_neighbours(groups, grown, index, i, budget, scratch)) break;
    }
    std::vector<RectGroup> members(n);
    for (std::size_t i = 0; i < n; ++i) members[union_find_root(groups.parent, i)].push_back(i);
    std::vector<RectGroup> result;
    for (auto& group : members) {
        if (!group.empty() && group.size() >= min_size) result.push_back(std::move(group));
    }
    return result;
}

}  // namespace folioscope
