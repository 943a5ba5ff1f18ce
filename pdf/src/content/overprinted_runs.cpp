#include "content/overprinted_runs.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <string>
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
// Runs longer than this, in bytes, are not labels or words painted twice:
// they are kept as they are, and never compared.
constexpr std::size_t kMaxRunBytes = 256;
// Each run is compared with this many runs after it in the sorted order,
// counted from the last repeat of it found: a run painted any number of
// times on itself (a form tree painting one label dozens of times) is read
// once, while a run with no repeat costs this many comparisons.
constexpr std::size_t kNeighbours = 8;

bool repeats(const TextItem& first, const TextItem& second) {
    const float size = std::fmax(first.font_size, 0.0f);
    return first.page == second.page && first.across == second.across &&
           std::fabs(first.font_size - second.font_size) <= kSameSize &&
           std::fabs(first.x - second.x) < kAlongShare * size && std::fabs(first.y - second.y) < kAcrossShare * size &&
           first.text == second.text;
}

}  // namespace

void drop_overprinted_runs(std::vector<TextItem>& runs) {
    if (runs.size() < 2) return;
    // The short runs (labels, words) by a hash of their text, then height
    // and place: the repeats of one run stand next to each other or close
    // after, and each run is held beside a few neighbours past its last
    // repeat only, so the work stays linear in the runs however many share
    // a text.
    struct Key {
        std::size_t hash;
        float y;
        float x;
        std::size_t index;
    };
    std::vector<Key> keys;
    keys.reserve(runs.size());
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const TextItem& run = runs[i];
        if (run.text.empty() || run.text.size() > kMaxRunBytes || !std::isfinite(run.y) || !std::isfinite(run.x)) continue;
        keys.push_back({std::hash<std::string>{}(run.text), run.y, run.x, i});
    }
    std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
        return std::tie(a.hash, a.y, a.x) < std::tie(b.hash, b.y, b.x);
    });
    std::vector<bool> dropped(runs.size(), false);
    for (std::size_t k = 0; k < keys.size(); ++k) {
        const std::size_t first = keys[k].index;
        if (dropped[first]) continue;
        const TextItem& run = runs[first];
        std::size_t last = std::min(keys.size(), k + 1 + kNeighbours);
        for (std::size_t next = k + 1; next < last && keys[next].hash == keys[k].hash; ++next) {
            const std::size_t other = keys[next].index;
            if (dropped[other] || !repeats(run, runs[other])) continue;
            // The earlier run of the content stream is the one kept. The
            // window reaches past a repeat dropped here only, so that each
            // run widens it once at most.
            const std::size_t repeat = std::max(first, other);
            dropped[repeat] = true;
            if (repeat == other) last = std::min(keys.size(), next + 1 + kNeighbours);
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
