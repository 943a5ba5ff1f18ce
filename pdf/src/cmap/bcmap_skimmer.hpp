#pragma once
// A forward cursor over a binary CMap file for the indexes that read it on
// demand: it reads numbers as the record reader does, byte for byte, and
// steps over the ones an index does not need.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace folioscope {

class BcmapSkimmer {
public:
    explicit BcmapSkimmer(std::string_view bytes) : bytes_(bytes) {}

    bool at_end() const { return pos_ >= bytes_.size(); }
    std::size_t position() const { return pos_; }
    void move_to(std::size_t position) { pos_ = position; }

    bool byte(std::uint8_t& out) {
        if (at_end()) return false;
        out = static_cast<std::uint8_t>(bytes_[pos_++]);
        return true;
    }
    // Base-128, most significant group first; the low 32 bits are kept.
    bool number(std::uint32_t& out) {
        out = 0;
        for (std::uint8_t b = 0;;) {
            if (!byte(b)) return false;
            out = (out << 7) | (b & 0x7Fu);
            if ((b & 0x80) == 0) return true;
        }
    }
    // A number of any length, its bits under `mask` kept (the low bytes of a
    // code, which are all a code's key needs).
    bool masked(std::uint32_t mask, std::uint32_t& out) {
        out = 0;
        for (std::uint8_t b = 0;;) {
            if (!byte(b)) return false;
            out = ((out << 7) | (b & 0x7Fu)) & mask;
            if ((b & 0x80) == 0) return true;
        }
    }
    bool skip_number() {
        for (std::uint8_t b = 0;;) {
            if (!byte(b)) return false;
            if ((b & 0x80) == 0) return true;
        }
    }
    bool raw(unsigned width, std::string_view& out) {
        if (bytes_.size() - pos_ < width) return false;
        out = bytes_.substr(pos_, width);
        pos_ += width;
        return true;
    }
    bool skip_raw(unsigned width) {
        std::string_view ignored;
        return raw(width, ignored);
    }

private:
    std::string_view bytes_;
    std::size_t pos_ = 0;
};

// The value of big-endian bytes, its bits under `mask` kept.
inline std::uint32_t masked_big_endian(std::string_view bytes, std::uint32_t mask) {
    std::uint32_t value = 0;
    for (char c : bytes) value = (value << 8 | static_cast<std::uint8_t>(c)) & mask;
    return value;
}

}  // namespace folioscope
