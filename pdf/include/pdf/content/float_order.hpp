#pragma once
// The IEEE 754 total order of 32-bit floats, for sorts that must be stable
// and defined for every value: -NaN < -inf < ... < -0 < +0 < ... < +inf < +NaN.
#include <bit>
#include <cstdint>

namespace folioscope {

// A signed integer that orders like the float in the total order.
inline std::int32_t total_order_key(float value) {
    auto bits = std::bit_cast<std::int32_t>(value);
    // Negative floats order backwards by their bits: flip all but the sign.
    return bits ^ static_cast<std::int32_t>(static_cast<std::uint32_t>(bits >> 31) >> 1);
}

inline bool total_order_less(float a, float b) { return total_order_key(a) < total_order_key(b); }

}  // namespace folioscope
