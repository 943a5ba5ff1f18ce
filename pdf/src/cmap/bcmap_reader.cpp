// The binary CMap record reader. Within a record the first subitem is stored
// with raw values and each later one relative to the subitem before it; all
// arithmetic on codes and destinations is modulo 256^width.
#include "cmap/bcmap_reader.hpp"

#include <algorithm>
#include <cstddef>
#include <optional>

#include "cmap/bcmap_files.hpp"
#include "cmap/bcmap_record_types.hpp"
#include "core/utf16.hpp"
#include "core/utf8.hpp"

namespace folioscope {

namespace {

constexpr std::string_view kUnexpectedEof = "unexpected EOF in bcmap";

using namespace bcmap_records;

BcmapError eof_error() { return {std::string(kUnexpectedEof)}; }

// Arithmetic on values of one width is modulo 256^width.
unsigned __int128 width_mask(unsigned width) {
    return width >= 16 ? ~static_cast<unsigned __int128>(0) : (static_cast<unsigned __int128>(1) << (8 * width)) - 1;
}

BcmapValue zero_value(unsigned width) { return BcmapValue::of(0, width); }

// a + b, in a's width.
BcmapValue add_values(BcmapValue a, const BcmapValue& b) {
    return BcmapValue::of((a.number() + b.number()) & width_mask(a.size), a.size);
}

BcmapValue increment(BcmapValue value) {
    return BcmapValue::of((value.number() + 1) & width_mask(value.size), value.size);
}

// A forward cursor over the file's bytes.
class Cursor {
public:
    explicit Cursor(std::string_view bytes) : bytes_(bytes) {}

    bool at_end() const { return pos_ >= bytes_.size(); }
    std::size_t position() const { return pos_; }

    std::optional<std::uint8_t> byte() {
        if (at_end()) return std::nullopt;
        return static_cast<std::uint8_t>(bytes_[pos_++]);
    }

    // Base-128, most significant group first; the low 32 bits are kept.
    std::optional<std::uint32_t> number() {
        std::uint32_t value = 0;
        while (true) {
            const auto b = byte();
            if (!b) return std::nullopt;
            value = (value << 7) | (*b & 0x7Fu);
            if ((*b & 0x80) == 0) return value;
        }
    }

    // Zigzag-coded signed number.
    std::optional<std::int64_t> signed_number() {
        const auto n = number();
        if (!n) return std::nullopt;
        return (*n & 1) ? -static_cast<std::int64_t>((std::uint64_t{*n} + 1) / 2) : static_cast<std::int64_t>(*n / 2);
    }

    // The groups of a number of any length, keeping the low 8 * width bits.
    std::optional<BcmapValue> hex_number(unsigned width) {
        const unsigned __int128 mask = width_mask(width);
        unsigned __int128 value = 0;
        while (true) {
            const auto b = byte();
            if (!b) return std::nullopt;
            value = ((value << 7) | (*b & 0x7Fu)) & mask;
            if ((*b & 0x80) == 0) return BcmapValue::of(value, width);
        }
    }

    // A hex number read as a zigzag-coded signed delta: half the number,
    // with every bit inverted when it was odd.
    std::optional<BcmapValue> signed_hex_number(unsigned width) {
        auto value = hex_number(width);
        if (!value) return std::nullopt;
        unsigned __int128 number = value->number();
        const bool negative = (number & 1) != 0;
        number >>= 1;
        if (negative) number = ~number & width_mask(width);
        return BcmapValue::of(number, width);
    }

    std::optional<BcmapValue> raw(unsigned width) {
        if (bytes_.size() - pos_ < width) return std::nullopt;
        unsigned __int128 number = 0;
        for (unsigned i = 0; i < width; ++i) number = number << 8 | static_cast<std::uint8_t>(bytes_[pos_ + i]);
        pos_ += width;
        return BcmapValue::of(number, width);
    }

    // A length and that many numbers, one byte each.
    std::optional<std::string> string() {
        const auto length = number();
        if (!length) return std::nullopt;
        std::string text;
        text.reserve(std::min<std::size_t>(*length, bytes_.size() - pos_));
        for (std::uint32_t i = 0; i < *length; ++i) {
            const auto c = number();
            if (!c) return std::nullopt;
            text.push_back(static_cast<char>(*c & 0xFF));
        }
        return text;
    }

private:
    std::string_view bytes_;
    std::size_t pos_ = 0;
};

using Status = std::expected<void, BcmapError>;

Status read_metadata(Cursor& in, unsigned kind, BcmapSink& sink) {
    if (kind != kCommentKind && kind != kUsecmapKind) {
        // A metadata record carries no length, so one of an unknown kind
        // cannot be stepped over safely.
        return std::unexpected(BcmapError{"unknown metadata record in bcmap"});
    }
    const auto text = in.string();
    if (!text) return std::unexpected(eof_error());
    if (!quorvane::is_valid_utf8(*text)) return std::unexpected(BcmapError{"invalid UTF-8 in bcmap string"});
    if (kind == kCommentKind) sink.comment(*text);
    else sink.usecmap(*text);
    return {};
}

// The previous subitem's values, which later subitems build on.
struct Previous {
    BcmapValue code;  // code, or high end of a range
    BcmapValue destination;
    std::int64_t cid = 0;
};

// Reads the low end and the high end (low + delta) of a range. `first` takes
// the low end raw; later ones add a delta to the previous high end + 1,
// except under the sequence flag (`delta_free`), where no delta is stored.
std::optional<std::pair<BcmapValue, BcmapValue>> read_range(Cursor& in, unsigned width, bool first, bool delta_free,
                                                            const Previous& previous) {
    std::optional<BcmapValue> low;
    if (first) {
        low = in.raw(width);
    } else if (delta_free) {
        low = increment(previous.code);
    } else if (const auto delta = in.hex_number(width)) {
        low = add_values(increment(previous.code), *delta);
    }
    if (!low) return std::nullopt;
    const auto span = in.hex_number(width);
    if (!span) return std::nullopt;
    return std::pair{*low, add_values(*low, *span)};
}

bool read_subitem(Cursor& in, unsigned type, unsigned width, bool sequence, bool first, Previous& previous,
                  BcmapSink& sink) {
    switch (type) {
        case kCodespaceRange:
        case kNotdefRange: {
            // The sequence flag means nothing for these two.
            const auto range = read_range(in, width, first, false, previous);
            if (!range) return false;
            previous.code = range->second;
            if (type == kCodespaceRange) {
                sink.codespace_range(range->first, range->second);
                return true;
            }
            const auto cid = in.number();
            if (!cid) return false;
            sink.notdef_range(range->first, range->second, *cid);
            return true;
        }
        case kCidChar: {
            std::optional<BcmapValue> code;
            if (first) code = in.raw(width);
            else if (sequence) code = increment(previous.code);
            else if (const auto delta = in.hex_number(width)) code = add_values(increment(previous.code), *delta);
            if (!code) return false;
            std::optional<std::int64_t> cid;
            if (first) {
                if (const auto n = in.number()) cid = *n;
            } else if (const auto delta = in.signed_number()) {
                cid = previous.cid + 1 + *delta;
            }
            if (!cid) return false;
            previous.code = *code;
            previous.cid = *cid;
            sink.cid_char(*code, static_cast<std::uint32_t>(*cid));
            return true;
        }
        case kCidRange: {
            const auto range = read_range(in, width, first, sequence, previous);
            if (!range) return false;
            const auto cid = in.number();
            if (!cid) return false;
            previous.code = range->second;
            sink.cid_range(range->first, range->second, *cid);
            return true;
        }
        case kBfChar: {
            std::optional<BcmapValue> code;
            if (first) code = in.raw(kBfSourceWidth);
            else if (sequence) code = increment(previous.code);
            else if (const auto delta = in.hex_number(kBfSourceWidth)) code = add_values(increment(previous.code), *delta);
            if (!code) return false;
            std::optional<BcmapValue> destination;
            if (first) destination = in.raw(width);
            else if (const auto delta = in.signed_hex_number(width)) destination = add_values(increment(previous.destination), *delta);
            if (!destination) return false;
            previous.code = *code;
            previous.destination = *destination;
            sink.bf_char(code->low16(), *destination);
            return true;
        }
        case kBfRange: {
            const auto range = read_range(in, kBfSourceWidth, first, sequence, previous);
            if (!range) return false;
            const auto destination = in.raw(width);
            if (!destination) return false;
            previous.code = range->second;
            sink.bf_range(range->first.low16(), range->second.low16(), *destination);
            return true;
        }
        default:
            return false;
    }
}

Status read_mapping_record(Cursor& in, std::uint8_t record_byte, BcmapSink& sink) {
    const unsigned type = record_byte >> 5;
    if (type > kBfRange) return std::unexpected(BcmapError{"unknown record type " + std::to_string(type) + " in bcmap"});
    const bool sequence = (record_byte & 0x10) != 0;
    const unsigned width = (record_byte & 0x0F) + 1u;
    const auto count = in.number();
    if (!count) return std::unexpected(eof_error());
    sink.mapping_record(type, width);
    Previous previous;
    previous.code = zero_value(type >= kBfChar ? kBfSourceWidth : width);
    previous.destination = zero_value(width);
    // Every subitem takes at least one byte, so a count larger than the file
    // ends at its end.
    for (std::uint32_t i = 0; i < *count; ++i) {
        if (!read_subitem(in, type, width, sequence, i == 0, previous, sink)) return std::unexpected(eof_error());
    }
    return {};
}

}  // namespace

std::array<std::uint8_t, 16> BcmapValue::big_endian() const {
    std::array<std::uint8_t, 16> bytes{};
    unsigned __int128 rest = number();
    for (int i = size - 1; i >= 0; --i) {
        bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(rest);
        rest >>= 8;
    }
    return bytes;
}

std::expected<void, BcmapError> read_bcmap_records(std::string_view bytes, BcmapSink& sink) {
    if (bytes.empty()) return std::unexpected(BcmapError{"unexpected EOF in bcmap header"});
    Cursor in(bytes);
    in.byte();  // the header byte: CMap type and writing mode, not needed here
    while (!in.at_end()) {
        const std::uint8_t record_byte = *in.byte();
        const Status status = (record_byte >> 5) == kMetadata ? read_metadata(in, record_byte & 0x1F, sink)
                                                               : read_mapping_record(in, record_byte, sink);
        if (!status) return status;
    }
    return {};
}

std::expected<std::size_t, BcmapError> read_bcmap_record_at(std::string_view bytes, std::size_t offset,
                                                            BcmapSink& sink) {
    if (offset >= bytes.size()) return std::unexpected(eof_error());
    Cursor in(bytes.substr(offset));
    const std::uint8_t record_byte = *in.byte();
    const Status status = (record_byte >> 5) == kMetadata ? read_metadata(in, record_byte & 0x1F, sink)
                                                           : read_mapping_record(in, record_byte, sink);
    if (!status) return std::unexpected(status.error());
    return offset + in.position();
}

namespace {

// Appends the text of `count` units (16-bit when `wide`, else bytes) read by
// `unit_at`: UTF-16, or one Latin-1 character per byte.
template <typename UnitAt>
void append_units(std::size_t count, bool wide, UnitAt&& unit_at, std::string& out) {
    if (!wide) {
        for (std::size_t i = 0; i < count; ++i) quorvane::append_utf8(out, unit_at(i));
        return;
    }
    quorvane::Utf16Decoder decoder;
    for (std::size_t i = 0; i < count; ++i) decoder.append(static_cast<char16_t>(unit_at(i)), out);
    decoder.finish(out);
}

}  // namespace

std::string bcmap_hex_to_string(std::string_view bytes) {
    std::string text;
    const bool wide = bytes.size() % 2 == 0;
    const auto byte_at = [&](std::size_t i) { return static_cast<char32_t>(static_cast<std::uint8_t>(bytes[i])); };
    append_units(wide ? bytes.size() / 2 : bytes.size(), wide,
                 [&](std::size_t i) { return wide ? byte_at(2 * i) << 8 | byte_at(2 * i + 1) : byte_at(i); }, text);
    return text;
}

void append_destination_text(const BcmapValue& destination, std::string& out) {
    // Most destinations of the collection files are one character of the
    // basic plane: its UTF-8 is written directly.
    if (destination.size == 2 && !quorvane::is_surrogate(destination.low16())) {
        quorvane::append_utf8(out, destination.low16());
        return;
    }
    const bool wide = destination.size % 2 == 0;
    const unsigned unit_bytes = wide ? 2 : 1;
    const std::size_t count = destination.size / unit_bytes;
    const unsigned __int128 number = destination.number();
    append_units(count, wide, [&](std::size_t i) {
        const unsigned shift = 8 * unit_bytes * static_cast<unsigned>(count - 1 - i);
        return static_cast<char32_t>((number >> shift) & (wide ? 0xFFFF : 0xFF));
    }, out);
}

}  // namespace folioscope
