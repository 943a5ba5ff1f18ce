#include "content/overprinted_runs.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <tuple>

namespace folioscope {

namespace {

// A repeat lies within these shares of the font size of the first run:
// along the line (a bold overprint is shifted a fraction of a point) and
// across it.
constexpr float kAlongShare = 0.2f;
constexpr float kAcrossShare = 0.1f;
// Sizes this close, in points, are one size.
constexpr float kSameSize = 0.5f;

bool repeats(const TextItem& first, const TextItem& second) {
    const float size = std::fmax(first.font_size, 0.0f);
    return first.text == second.text && first.page == second.page && first.across == second.across &&
           std::fabs(first.font_size - second.font_size) <= kSameSize &&
           std::fabs(first.x - second.x) < kAlongShare * size && std::fabs(first.y - second.y) < kAcrossShare * size;
}

}  // namespace

void drop_overprinted_runs(std::vector<TextItem>& runs) {
    if (runs.size() < 2) return;
    // Runs in the order of their text, then height and place: repeats of
    // one run stand next to each other or close after, within the sweep
    // over heights.
    std::vector<std::size_t> order(runs.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return std::tie(runs[a].text, runs[a].y, runs[a].x) < std::tie(runs[b].text, runs[b].y, runs[b].x);
    });
    std::vector<bool> dropped(runs.size(), false);
    for (std::size_t k = 0; k < order.size(); ++k) {
        const std::size_t first = order[k];
        if (dropped[first]) continue;
        const TextItem& run = runs[first];
        const float reach = kAcrossShare * std::fmax(run.font_size, 0.0f);
        for (std::size_t next = k + 1; next < order.size(); ++next) {
            const TextItem& other = runs[order[next]];
            if (other.text != run.text || !(other.y - run.y < reach)) break;
            // The earlier run of the content stream is the one kept.
            if (repeats(run, other)) dropped[std::max(first, order[next])] = true;
        }
    }
    std::size_t kept = 0;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        if (dropped[i]) continue;
        if (kept != i) runs[kept] = std::move(runs[i]);
        ++kept;
    }
    runs.resize(kept);
}

}  // namespace folioscope
