/*
 * Scales font sizes to integer tenths and answers lookups on the histogram without changing it.
 */
#include "text/size_histogram.hpp"

#include "text/float_order.hpp"

namespace folioscope {

// 11.96 gives 119 here but 120 when rounded.
std::int32_t truncated_size_key(float size) { return saturating_trunc(size * kSizeTenths); }
std::int32_t rounded_size_key(float size) { return saturating_round(size * kSizeTenths); }

std::uint64_t SizeHistogram::weight_of(std::int32_t key) const {
    const auto found = weights.find(key);
    return found == weights.end() ? 0 : found->second;
}

std::optional<std::int32_t> SizeHistogram::most_frequent() const {
    std::optional<std::int32_t> best;
    std::uint64_t best_weight = 0;
    for (const auto& [key, weight] : weights) {
        // The map has no fixed order, so the tie rule keeps the result stable: 100 and 120 at
        // weight 3 give 100. Keys of weight 0 are never chosen.
        if (weight > best_weight || (weight == best_weight && best && key < *best)) {
            best = key;
            best_weight = weight;
        }
    }
    return best;
}

}  // namespace folioscope
