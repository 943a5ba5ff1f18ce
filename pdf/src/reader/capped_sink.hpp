// A library pipeline that appends decoded stream bytes to a string and
// refuses to grow past a cap. Compiled as C++17 with the library's headers
// (see reader_library.hpp).
#pragma once

#include <qpdf/Pipeline.hh>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace folioscope::detail {

// The write that would cross the cap throws, which makes the library report
// the decode as failed.
class CappedSink final : public Pipeline {
public:
    CappedSink(std::string& out, std::uint64_t cap) : Pipeline("decoded stream", nullptr), out_(out), cap_(cap) {}

    void write(unsigned char const* data, size_t length) override {
        if (length > cap_ - out_.size()) {
            exceeded_ = true;
            throw std::length_error("decoded stream data exceeds its size cap");
        }
        reserve_for(length);
        out_.append(reinterpret_cast<const char*>(data), length);
    }
    void finish() override {}
    bool exceeded() const { return exceeded_; }

private:
    // Geometric growth, but never beyond the cap, so a capped decode never
    // holds more than the cap.
    void reserve_for(std::size_t length) {
        const std::size_t needed = out_.size() + length;
        if (needed <= out_.capacity()) return;
        const std::size_t doubled = std::max<std::size_t>(out_.capacity() * 2, 4096);
        out_.reserve(std::max(needed, static_cast<std::size_t>(std::min<std::uint64_t>(doubled, cap_))));
    }

    std::string& out_;
    std::uint64_t cap_;
    bool exceeded_ = false;
};

}  // namespace folioscope::detail
