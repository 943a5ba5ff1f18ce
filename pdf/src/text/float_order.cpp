#include "text/float_order.hpp"

#include <limits>

namespace folioscope {

namespace {

// 2^31 as a float: the first value past the int32 range on either side
// (INT32_MAX itself is not a float; its nearest float is this bound).
constexpr float kInt32Bound = 2147483648.0f;

std::int32_t saturate(float value) {
    if (std::isnan(value)) return 0;
    if (value >= kInt32Bound) return std::numeric_limits<std::int32_t>::max();
    if (value <= -kInt32Bound) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

}  // namespace

std::int32_t saturating_round(float value) { return saturate(std::round(value)); }
std::int32_t saturating_trunc(float value) { return saturate(std::trunc(value)); }

}  // namespace folioscope
