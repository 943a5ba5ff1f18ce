#pragma once
// Font sizes counted in tenths of a point: the histogram behind a body size.
// Layout counts each page's items and text once; the writer counts the lines
// it writes; both ask the same question: the size most of it is set in.
#include <cstdint>
#include <optional>
#include <unordered_map>

namespace folioscope {

// Sizes are compared to a tenth of a point.
inline constexpr float kSizeTenths = 10.0f;

// The key of a font size: tenths of a point truncated toward zero, or
// rounded half away from zero; saturated at the 32-bit limits, 0 for NaN.
std::int32_t truncated_size_key(float size);
std::int32_t rounded_size_key(float size);
inline float size_of_key(std::int32_t key) { return static_cast<float>(key) / kSizeTenths; }

struct SizeHistogram {
    std::unordered_map<std::int32_t, std::uint64_t> weights;  // size key -> weight
    std::uint64_t total = 0;

    void add(std::int32_t key, std::uint64_t weight = 1) {
        weights[key] += weight;
        total += weight;
    }
    // Adds every weight of another histogram (a page's counts into the document's).
    void add_all(const SizeHistogram& other) {
        for (const auto& [key, weight] : other.weights) add(key, weight);
    }
    std::uint64_t weight_of(std::int32_t key) const;
    // The key of the largest weight, the smaller key on a tie; none when
    // nothing was counted.
    std::optional<std::int32_t> most_frequent() const;
};

}  // namespace folioscope
