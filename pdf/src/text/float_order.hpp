#pragma once
// The total order of floats and the stable sorts of the PDF stages. Every
// geometry value is a 32-bit float and may be NaN: under `<` a NaN orders
// nothing, so positions are sorted in the IEEE 754 total order, where every
// value has its place.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>
#include <utility>

namespace folioscope {

// Key whose signed order is the IEEE 754 total order of the float
// (-NaN < -inf < ... < -0 < +0 < ... < +inf < +NaN): negative floats order
// backwards by their bits, so all bits but the sign are flipped for them.
inline std::int32_t total_order_key(float value) {
    auto bits = std::bit_cast<std::int32_t>(value);
    return bits ^ static_cast<std::int32_t>(static_cast<std::uint32_t>(bits >> 31) >> 1);
}
inline bool total_less(float a, float b) { return total_order_key(a) < total_order_key(b); }
// The same order as a comparison object, which the standard algorithms
// inline where a function pointer would be called.
struct TotalLess {
    bool operator()(float a, float b) const { return total_less(a, b); }
};

// Sorts floats ascending (descending) in the total order. Two floats tie
// there only when their bits are the same, so a plain sort gives what a
// stable one would, without the stable sort's buffer.
inline void sort_total(std::span<float> values) { std::sort(values.begin(), values.end(), TotalLess{}); }
inline void sort_total_descending(std::span<float> values) {
    std::sort(values.begin(), values.end(), [](float a, float b) { return total_less(b, a); });
}

// Ranges up to this long are sorted by insertion, which needs no buffer:
// the library's stable sort takes one on every call, and most lines and
// cells hold a few items.
constexpr std::ptrdiff_t kInsertionSortLength = 24;

// A stable sort: equal elements keep their order.
template <class Iterator, class Less>
void sort_stably(Iterator first, Iterator last, Less less) {
    if (last - first > kInsertionSortLength) {
        std::stable_sort(first, last, less);
        return;
    }
    for (Iterator next = first; next != last; ++next) {
        auto value = std::move(*next);
        Iterator hole = next;
        for (; hole != first && less(value, *std::prev(hole)); --hole) *hole = std::move(*std::prev(hole));
        *hole = std::move(value);
    }
}

// Stable sort by a float key under `<`. Without NaN keys `<` is a strict weak
// order, and a range already in order is then exactly what the sort would
// leave, so it is left alone (most lines of text arrive in order).
template <class Iterator, class Key>
void sort_stably_by(Iterator first, Iterator last, Key key) {
    if (last - first < 2) return;
    const auto less = [&](const auto& a, const auto& b) { return key(a) < key(b); };
    const bool no_nan = std::none_of(first, last, [&](const auto& value) { return std::isnan(key(value)); });
    if (no_nan && std::is_sorted(first, last, less)) return;
    std::stable_sort(first, last, less);
}

// Rounds half away from zero (truncates toward zero) and converts,
// saturating at the 32-bit limits; NaN gives 0.
std::int32_t saturating_round(float value);
std::int32_t saturating_trunc(float value);

}  // namespace folioscope
