// The binary CMap record reader. Within a record the first subitem is stored
// with raw values and each later one relative to the subitem before it; all
// arithmetic on codes and destinations is modulo 256^width.
#include "pdf/cmap/bcmap_reader.hpp"

#include <cstddef>
#include <optional>

#include "core/unicode_text.hpp"

namespace folioscope {

namespace {

constexpr std::string_view kUnexpectedEof = "unexpected EOF in bcmap";

enum RecordType : unsigned {
    kCodespaceRange = 0,
    kNotdefRange = 1,
    kCidChar = 2,
    kCidRange = 3,
    kBfChar = 4,
    kBfRange = 5,
    kMetadata = 7,
};
constexpr unsigned kCommentKind = 0;
constexpr unsigned kUsecmapKind = 1;
// Destinations of bf records may be any width; their sources are always two
// bytes.
constexpr unsigned kBfSourceWidth = 2;

BcmapError eof_error() { return {std::string(kUnexpectedEof)}; }

BcmapValue zero_value(unsigned width) {
    BcmapValue value;
    value.size = static_cast<std::uint8_t>(width);
    return value;
}

// a + b, both of a's width.
BcmapValue add_values(BcmapValue a, const BcmapValue& b) {
    unsigned carry = 0;
    for (int i = a.size - 1; i >= 0; --i) {
        const unsigned sum = unsigned{a.bytes[i]} + b.bytes[i] + carry;
        a.bytes[i] = static_cast<std::uint8_t>(sum);
        carry = sum >> 8;
    }
    return a;
}

BcmapValue increment(BcmapValue value) {
    for (int i = value.size - 1; i >= 0; --i) {
        if (++value.bytes[i] != 0) break;
    }
    return value;
}

// A forward cursor over the file's bytes.
class Cursor {
public:
    explicit Cursor(std::string_view bytes) : bytes_(bytes) {}

    bool at_end() const { return pos_ >= bytes_.size(); }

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
        BcmapValue value = zero_value(width);
        while (true) {
            const auto b = byte();
            if (!b) return std::nullopt;
            shift_in_seven_bits(value, *b & 0x7Fu);
            if ((*b & 0x80) == 0) return value;
        }
    }

    // A hex number read as a zigzag-coded signed delta.
    std::optional<BcmapValue> signed_hex_number(unsigned width) {
        auto value = hex_number(width);
        if (!value) return std::nullopt;
        const bool negative = value->bytes[width - 1] & 1;
        unsigned carried = 0;
        for (unsigned i = 0; i < width; ++i) {
            const unsigned next = value->bytes[i] & 1;
            value->bytes[i] = static_cast<std::uint8_t>((value->bytes[i] >> 1) | (carried << 7));
            carried = next;
        }
        if (negative) {
            for (unsigned i = 0; i < width; ++i) value->bytes[i] = static_cast<std::uint8_t>(~value->bytes[i]);
        }
        return value;
    }

    std::optional<BcmapValue> raw(unsigned width) {
        if (bytes_.size() - pos_ < width) return std::nullopt;
        BcmapValue value = zero_value(width);
        for (unsigned i = 0; i < width; ++i) value.bytes[i] = static_cast<std::uint8_t>(bytes_[pos_ + i]);
        pos_ += width;
        return value;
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
    static void shift_in_seven_bits(BcmapValue& value, unsigned group) {
        unsigned carried = group;
        for (int i = value.size - 1; i >= 0; --i) {
            const unsigned wide = (unsigned{value.bytes[i]} << 7) | carried;
            value.bytes[i] = static_cast<std::uint8_t>(wide);
            carried = wide >> 8;
        }
    }

    std::string_view bytes_;
    std::size_t pos_ = 0;
};

bool is_valid_utf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<std::uint8_t>(text[i]);
        std::size_t length = 0;
        char32_t cp = 0;
        if (lead < 0x80) length = 1, cp = lead;
        else if (lead >= 0xC2 && lead <= 0xDF) length = 2, cp = lead & 0x1F;
        else if (lead >= 0xE0 && lead <= 0xEF) length = 3, cp = lead & 0x0F;
        else if (lead >= 0xF0 && lead <= 0xF4) length = 4, cp = lead & 0x07;
        else return false;
        if (text.size() - i < length) return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<std::uint8_t>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (next & 0x3F);
        }
        const bool overlong = (length == 3 && cp < 0x800) || (length == 4 && cp < 0x10000);
        if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += length;
    }
    return true;
}

using Status = std::expected<void, BcmapError>;

Status read_metadata(Cursor& in, unsigned kind, BcmapSink& sink) {
    if (kind != kCommentKind && kind != kUsecmapKind) {
        // A metadata record carries no length, so one of an unknown kind
        // cannot be stepped over safely.
        return std::unexpected(BcmapError{"unknown metadata record in bcmap"});
    }
    const auto text = in.string();
    if (!text) return std::unexpected(eof_error());
    if (!is_valid_utf8(*text)) return std::unexpected(BcmapError{"invalid UTF-8 in bcmap string"});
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

std::uint16_t BcmapValue::low16() const {
    if (size == 0) return 0;
    if (size == 1) return bytes[0];
    return static_cast<std::uint16_t>(bytes[size - 2] << 8 | bytes[size - 1]);
}

std::uint32_t BcmapValue::low32() const {
    std::uint32_t value = 0;
    const unsigned start = size > 4 ? size - 4u : 0u;
    for (unsigned i = start; i < size; ++i) value = value << 8 | bytes[i];
    return value;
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

std::string bcmap_hex_to_string(std::string_view bytes) {
    std::string text;
    if (bytes.size() % 2 != 0) {
        for (char c : bytes) quorvane::append_utf8(text, static_cast<std::uint8_t>(c));
        return text;
    }
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const char32_t unit = static_cast<char32_t>(static_cast<std::uint8_t>(bytes[i]) << 8 |
                                                    static_cast<std::uint8_t>(bytes[i + 1]));
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 3 < bytes.size()) {
            const char32_t low = static_cast<char32_t>(static_cast<std::uint8_t>(bytes[i + 2]) << 8 |
                                                       static_cast<std::uint8_t>(bytes[i + 3]));
            if (low >= 0xDC00 && low <= 0xDFFF) {
                quorvane::append_utf8(text, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                i += 2;
                continue;
            }
        }
        if (unit >= 0xD800 && unit <= 0xDFFF) continue;  // a lone surrogate
        quorvane::append_utf8(text, unit);
    }
    return text;
}

}  // namespace folioscope
