#include "cmap/cid_cmap.hpp"

#include <algorithm>

namespace folioscope {
namespace {

// The byte of a big-endian value of `size` bytes at `index` (0: the first).
unsigned byte_at(std::uint32_t value, std::size_t size, std::size_t index) {
    return (value >> (8 * (size - 1 - index))) & 0xFF;
}

bool range_holds(const CodespaceRange& range, std::string_view bytes) {
    if (range.bytes > bytes.size()) return false;
    for (std::size_t k = 0; k < range.bytes; ++k) {
        const auto byte = static_cast<unsigned char>(bytes[k]);
        if (byte < byte_at(range.low, range.bytes, k) || byte > byte_at(range.high, range.bytes, k)) return false;
    }
    return true;
}

}  // namespace

std::size_t code_length(const CidCMap& cmap, std::string_view bytes) noexcept {
    if (cmap.codespace.empty()) return std::min<std::size_t>(cmap.code_width == 1 ? 1 : 2, bytes.size());
    std::size_t matched = 0;
    std::size_t shortest = 4;
    for (const CodespaceRange& range : cmap.codespace) {
        shortest = std::min<std::size_t>(shortest, range.bytes);
        if ((matched == 0 || range.bytes < matched) && range_holds(range, bytes)) matched = range.bytes;
    }
    return std::min(std::max<std::size_t>(matched != 0 ? matched : shortest, 1), bytes.size());
}

std::uint16_t code_key(std::string_view bytes, std::size_t length) noexcept {
    std::uint16_t key = 0;
    for (std::size_t k = length >= 2 ? length - 2 : 0; k < length; ++k)
        key = static_cast<std::uint16_t>(key << 8 | static_cast<unsigned char>(bytes[k]));
    return key;
}

}  // namespace folioscope
