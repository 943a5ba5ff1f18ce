// The skim of a binary CMap file of Unicode destinations and the lookup of
// one code in it. The skim steps over every record as the full reader reads
// it, byte for byte, so that a file it indexes is one the full reader reads
// without fault; anything it does not follow sends the file to the full
// reader instead.
#include "cmap/bcmap_code_texts.hpp"

#include <algorithm>
#include <bitset>
#include <new>
#include <string_view>

#include "cmap/bcmap_files.hpp"
#include "core/utf8.hpp"

namespace folioscope {

namespace {

constexpr unsigned kMetadata = 7;
constexpr unsigned kBfChar = 4;
constexpr unsigned kBfRange = 5;
constexpr unsigned kCommentKind = 0;
constexpr unsigned kBfSourceWidth = 2;

// Entries of the page lists at most: a record lists itself under each high
// byte its codes reach, which real files keep near one per record.
constexpr std::size_t kPageEntries = std::size_t{1} << 18;

// The kept answer for a code without text; a long text's index has the top
// bit set, anything else is a code point.
constexpr std::uint32_t kNoText = 0xFFFFFFFF;
constexpr std::uint32_t kLongText = 0x80000000;

// A forward cursor that reads numbers as the full reader does and steps
// over what the index does not need.
class Skimmer {
public:
    explicit Skimmer(std::string_view bytes) : bytes_(bytes) {}

    bool at_end() const { return pos_ >= bytes_.size(); }
    std::size_t position() const { return pos_; }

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
    // A number of any length kept modulo 2^16, as a two-byte value.
    bool code(std::uint32_t& out) {
        out = 0;
        for (std::uint8_t b = 0;;) {
            if (!byte(b)) return false;
            out = ((out << 7) | (b & 0x7Fu)) & 0xFFFF;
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

std::uint32_t big_endian(std::string_view bytes) {
    std::uint32_t value = 0;
    for (char c : bytes) value = value << 8 | static_cast<std::uint8_t>(c);
    return value;
}

BcmapValue value_of(std::string_view bytes) {
    unsigned __int128 number = 0;
    for (char c : bytes) number = number << 8 | static_cast<std::uint8_t>(c);
    return BcmapValue::of(number, static_cast<unsigned>(bytes.size()));
}

// A metadata record: only a comment of well-formed UTF-8 is stepped over.
bool skim_metadata(Skimmer& in, unsigned kind) {
    if (kind != kCommentKind) return false;
    std::uint32_t length = 0;
    if (!in.number(length)) return false;
    std::string text;
    for (std::uint32_t i = 0; i < length; ++i) {
        std::uint32_t c = 0;
        if (!in.number(c)) return false;
        text.push_back(static_cast<char>(c & 0xFF));
    }
    return quorvane::is_valid_utf8(text);
}

// What the skim of the mapping records builds.
struct Index {
    std::vector<CodeRange> ranges;
    std::vector<std::uint32_t> offsets;  // of the bf_char records with codes
    std::vector<std::pair<std::uint16_t, std::uint16_t>> spans;  // their first and last codes
};

// One bf_char subitem: its code, which must stay below the wrap.
bool skim_bf_char(Skimmer& in, unsigned width, bool sequence, bool first, std::uint32_t& code) {
    if (first) {
        std::string_view bytes;
        if (!in.raw(kBfSourceWidth, bytes)) return false;
        code = big_endian(bytes);
        return in.skip_raw(width);
    }
    std::uint32_t delta = 0;
    if (!sequence && !in.code(delta)) return false;
    code = code + 1 + delta;
    return code <= 0xFFFF && in.skip_number();
}

// One bf_range subitem: a one-character destination is a range; a longer
// one would be spread over codes, which the index does not follow.
bool skim_bf_range(Skimmer& in, unsigned width, bool sequence, bool first, std::uint32_t& previous,
                   std::vector<CodeRange>& ranges) {
    std::uint32_t low = 0;
    if (first) {
        std::string_view bytes;
        if (!in.raw(kBfSourceWidth, bytes)) return false;
        low = big_endian(bytes);
    } else {
        std::uint32_t delta = 0;
        if (!sequence && !in.code(delta)) return false;
        low = (previous + 1 + delta) & 0xFFFF;
    }
    std::uint32_t span = 0;
    std::string_view destination;
    if (!in.code(span) || !in.raw(width, destination)) return false;
    const std::uint32_t high = (low + span) & 0xFFFF;
    previous = high;
    std::string text;
    append_destination_text(value_of(destination), text);
    if (text.empty()) return true;
    const auto first_character = quorvane::decode_utf8(text, 0);
    if (first_character.length != text.size()) return false;
    ranges.push_back({static_cast<std::uint16_t>(low), static_cast<std::uint16_t>(high), first_character.code});
    return true;
}

// Steps over one subitem of the record types the Unicode maps ignore.
bool skip_subitem(Skimmer& in, unsigned type, unsigned width, bool sequence, bool first) {
    switch (type) {
        case 0:
        case 1:
            if (!(first ? in.skip_raw(width) : in.skip_number()) || !in.skip_number()) return false;
            return type == 0 || in.skip_number();
        case 2:
            if (first ? !in.skip_raw(width) : (!sequence && !in.skip_number())) return false;
            return in.skip_number();
        case 3:
            if (first ? !in.skip_raw(width) : (!sequence && !in.skip_number())) return false;
            return in.skip_number() && in.skip_number();
        default:
            return false;
    }
}

bool skim_mapping_record(Skimmer& in, std::uint8_t record_byte, std::size_t offset, Index& index) {
    const unsigned type = record_byte >> 5;
    if (type > kBfRange) return false;
    const bool sequence = (record_byte & 0x10) != 0;
    const unsigned width = (record_byte & 0x0F) + 1u;
    std::uint32_t count = 0;
    if (!in.number(count)) return false;
    std::uint32_t code = 0;
    std::uint32_t first_code = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        const bool first = i == 0;
        bool read = false;
        if (type == kBfChar) {
            read = skim_bf_char(in, width, sequence, first, code);
            if (first) first_code = code;
        } else if (type == kBfRange) {
            read = skim_bf_range(in, width, sequence, first, code, index.ranges);
        } else {
            read = skip_subitem(in, type, width, sequence, first);
        }
        if (!read) return false;
    }
    if (type == kBfChar && count > 0) {
        index.offsets.push_back(static_cast<std::uint32_t>(offset));
        index.spans.emplace_back(static_cast<std::uint16_t>(first_code), static_cast<std::uint16_t>(code));
    }
    return true;
}

std::optional<Index> skim_records(std::string_view bytes) {
    if (bytes.empty() || bytes.size() > std::uint32_t{0xFFFFFFFF}) return std::nullopt;
    Skimmer in(bytes);
    std::uint8_t header = 0;
    in.byte(header);
    Index index;
    while (!in.at_end()) {
        const std::size_t offset = in.position();
        std::uint8_t record_byte = 0;
        in.byte(record_byte);
        const bool read = (record_byte >> 5) == kMetadata ? skim_metadata(in, record_byte & 0x1F)
                                                           : skim_mapping_record(in, record_byte, offset, index);
        if (!read) return std::nullopt;
    }
    return index;
}

// The text a bf_char destination gives a code, as the whole-file map stores
// it; empty when it gives none.
std::string destination_text(const BcmapValue& destination) {
    std::string text;
    append_destination_text(destination, text);
    return std::string(stored_code_text(text));
}

// Finds the text of one code among a record's bf_char entries.
class OneCodeSink : public BcmapSink {
public:
    explicit OneCodeSink(std::uint16_t code) : code_(code) {}
    std::optional<std::string> text;

    void bf_char(std::uint16_t code, const BcmapValue& destination) override {
        if (code != code_) return;
        if (std::string found = destination_text(destination); !found.empty()) text = std::move(found);
    }

private:
    std::uint16_t code_;
};

// Collects every code of a record that gets a text.
class AllCodesSink : public BcmapSink {
public:
    std::vector<std::pair<std::uint16_t, std::string>> texts;

    void bf_char(std::uint16_t code, const BcmapValue& destination) override {
        if (std::string found = destination_text(destination); !found.empty()) texts.emplace_back(code, std::move(found));
    }
};

// Marks the codes that get a text.
class CodesWithTextSink : public BcmapSink {
public:
    std::bitset<65536> codes;

    void bf_char(std::uint16_t code, const BcmapValue& destination) override {
        if (!codes[code] && !destination_text(destination).empty()) codes.set(code);
    }
};

// In the order of their first codes, a record meets another when it starts
// at or before the furthest last code of those before it, or the next one
// starts at or before its own last code.
template <typename Records>
void mark_records_alone(Records& records) {
    std::vector<std::uint32_t> order(records.size());
    for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        return records[a].first_code < records[b].first_code;
    });
    int furthest = -1;
    for (std::size_t i = 0; i < order.size(); ++i) {
        auto& record = records[order[i]];
        const bool meets_before = int{record.first_code} <= furthest;
        const bool meets_next = i + 1 < order.size() && records[order[i + 1]].first_code <= record.last_code;
        record.alone = !meets_before && !meets_next;
        furthest = std::max(furthest, int{record.last_code});
    }
}

}  // namespace

std::optional<BcmapCodeTexts::Skimmed> BcmapCodeTexts::skim(std::string bytes) {
    auto index = skim_records(bytes);
    if (!index || index->ranges.empty()) return std::nullopt;
    auto texts = std::make_shared<BcmapCodeTexts>();
    std::size_t entries = 0;
    for (std::size_t r = 0; r < index->offsets.size(); ++r) {
        const auto [first, last] = index->spans[r];
        texts->records_.push_back({index->offsets[r], first, last});
        for (unsigned page = first >> 8; page <= (last >> 8); ++page) {
            if (++entries > kPageEntries) return std::nullopt;
            texts->pages_[page].push_back(static_cast<std::uint32_t>(r));
        }
    }
    mark_records_alone(texts->records_);
    texts->kept_records_.assign(texts->records_.size(), false);
    texts->bytes_ = std::move(bytes);
    sort_ranges(index->ranges);
    return Skimmed{std::move(texts), std::move(index->ranges)};
}

std::optional<std::string> BcmapCodeTexts::text_in_record(const Record& record, std::uint16_t code) const {
    OneCodeSink sink(code);
    if (!read_bcmap_record_at(bytes_, record.offset, sink)) return std::nullopt;
    return std::move(sink.text);
}

void BcmapCodeTexts::keep_record(const Record& record) const {
    AllCodesSink sink;
    if (!read_bcmap_record_at(bytes_, record.offset, sink)) return;
    for (auto& [code, text] : sink.texts) answers_.set(code, keep(std::move(text)));
}

std::uint32_t BcmapCodeTexts::keep(std::string text) const {
    const auto character = quorvane::decode_utf8(text, 0);
    if (character.valid && character.length == text.size()) return character.code;
    long_texts_.push_back(std::move(text));
    return kLongText | static_cast<std::uint32_t>(long_texts_.size() - 1);
}

std::optional<MappedText> BcmapCodeTexts::answer(std::uint32_t kept) const {
    if (kept == kNoText) return std::nullopt;
    if ((kept & kLongText) != 0) return MappedText::view_of(long_texts_[kept & ~kLongText]);
    return MappedText::of_code_point(kept);
}

std::optional<MappedText> BcmapCodeTexts::find(std::uint16_t code) const {
    if (const std::uint32_t* kept = answers_.find(code)) return answer(*kept);
    const auto& candidates = pages_[code >> 8];
    // No record reaches the code's high byte: nothing is kept for it, so the
    // answers take room only where the file has codes.
    if (candidates.empty()) return std::nullopt;
    try {
        std::uint32_t kept = kNoText;
        // The last record that writes the code holds its text.
        for (auto at = candidates.rbegin(); at != candidates.rend(); ++at) {
            const Record& record = records_[*at];
            if (code < record.first_code || code > record.last_code) continue;
            if (record.alone) {
                // Its entries are kept, this code's among them if it has one;
                // no other record holds the code.
                if (!kept_records_[*at]) {
                    keep_record(record);
                    kept_records_[*at] = true;
                    if (const std::uint32_t* found = answers_.find(code)) return answer(*found);
                }
                break;
            }
            if (auto text = text_in_record(record, code)) {
                kept = keep(std::move(*text));
                break;
            }
        }
        answers_.set(code, kept);
        return answer(kept);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

std::size_t BcmapCodeTexts::size() const {
    if (!size_) {
        auto sink = std::make_unique<CodesWithTextSink>();
        for (const Record& record : records_) read_bcmap_record_at(bytes_, record.offset, *sink);
        size_ = sink->codes.count();
    }
    return *size_;
}

std::size_t BcmapCodeTexts::held_bytes() const {
    std::size_t bytes = sizeof(BcmapCodeTexts) + bytes_.capacity() + records_.capacity() * sizeof(Record) +
                        answers_.held_bytes();
    for (const auto& page : pages_) bytes += page.capacity() * sizeof(std::uint32_t);
    for (const std::string& text : long_texts_) bytes += sizeof(std::string) + text.capacity();
    return bytes;
}

}  // namespace folioscope
