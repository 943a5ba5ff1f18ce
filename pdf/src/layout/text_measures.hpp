#pragma once
// Measures of text and of positioned items shared by the layout pass and the
// table detectors: Unicode character classes, trimming, the width an item is
// laid out with, and the total order of floats used by the stable sorts.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "core/unicode_text.hpp"
#include "content/page_records.hpp"

namespace folioscope {

using quorvane::is_ascii_digit;
using quorvane::next_code_point;
using quorvane::trim;

// Number of Unicode scalar values (malformed bytes count one each).
std::size_t count_scalars(std::string_view text);

// White_Space (ASCII answered inline).
inline bool is_white_space_char(char32_t c) { return quorvane::is_unicode_white_space(c); }
bool is_letter_char(char32_t c);     // Alphabetic
bool is_upper_char(char32_t c);      // Uppercase
bool is_lower_char(char32_t c);      // Lowercase
bool is_numeric_char(char32_t c);    // general categories Nd, Nl, No
inline bool is_alphanumeric_char(char32_t c) { return is_letter_char(c) || is_numeric_char(c); }

// True when some character of `text` is a letter.
bool contains_letter(std::string_view text);

// In UTF-8 every character of the right-to-left blocks (Hebrew to NKo and
// the presentation forms, U+0590 to U+08FF and U+FB1D to U+FEFF) starts with
// one of the bytes D6 to E0 or EF, so a text without them holds none.
inline bool may_hold_right_to_left(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return (byte >= 0xD6 && byte <= 0xE0) || byte == 0xEF;
    });
}

// A minus sign written against its number ("-250", "-11.9"): unlike a hyphen
// it is set apart from what precedes it.
inline bool starts_with_minus_number(std::string_view text) {
    return text.size() >= 2 && text[0] == '-' && text[1] >= '0' && text[1] <= '9';
}

// The width an item occupies: its measured width, or an estimate of half the
// font size per character when it carries none.
float layout_width(const TextItem& item);

// Removes the items whose flag in `marked` (one per item) is set, keeping
// the others in order.
void remove_marked_items(std::vector<TextItem>& items, const std::vector<bool>& marked);
inline float right_end(const TextItem& item) { return item.x + layout_width(item); }
inline float centre_x(const TextItem& item) { return item.x + layout_width(item) * 0.5f; }

// Key whose signed order is the IEEE 754 total order of the float
// (-NaN < -inf < ... < -0 < +0 < ... < +inf < +NaN).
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

// Sorts floats ascending (descending) in the total order. Two floats tie there only when
// their bits are the same, so a plain sort gives what a stable one would,
// without the stable sort's buffer.
inline void sort_total(std::span<float> values) { std::sort(values.begin(), values.end(), TotalLess{}); }
inline void sort_total_descending(std::span<float> values) {
    std::sort(values.begin(), values.end(), [](float a, float b) { return total_less(b, a); });
}

// std::stable_sort, skipped for ranges of fewer than two elements: those are
// sorted already, and the standard sort would still take a buffer for them.
template <class Iterator, class Less>
void sort_stably(Iterator first, Iterator last, Less less) {
    if (last - first > 1) std::stable_sort(first, last, less);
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

}  // namespace folioscope
