// The skim of a binary CMap file of Unicode destinations and the lookup of
// one code in it. The skim steps over every record as the full reader reads
// it, byte for byte, so that a file it indexes is one the full reader reads
// without fault; anything it does not follow sends the file to the full
// reader instead.
#include "cmap/bcmap_code_texts.hpp"

#include <bitset>
#include <new>
#include <string_view>

#include "cmap/bcmap_files.hpp"
#include "cmap/bcmap_record_types.hpp"
#include "cmap/bcmap_skimmer.hpp"
#include "core/utf8.hpp"

namespace folioscope {

namespace {

using namespace bcmap_records;

// A long text's kept answer has the top bit set; anything else is a code
// point.
constexpr std::uint32_t kLongText = 0x80000000;

BcmapValue value_of(std::string_view bytes) {
    unsigned __int128 number = 0;
    for (char c : bytes) number = number << 8 | static_cast<std::uint8_t>(c);
    return BcmapValue::of(number, static_cast<unsigned>(bytes.size()));
}

// A metadata record: only a comment of well-formed UTF-8 is stepped over.
bool skim_metadata(BcmapSkimmer& in, unsigned kind) {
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
bool skim_bf_char(BcmapSkimmer& in, unsigned width, bool sequence, bool first, std::uint32_t& code) {
    if (first) {
        std::string_view bytes;
        if (!in.raw(kBfSourceWidth, bytes)) return false;
        code = masked_big_endian(bytes, 0xFFFF);
        return in.skip_raw(width);
    }
    std::uint32_t delta = 0;
    if (!sequence && !in.masked(0xFFFF, delta)) return false;
    code = code + 1 + delta;
    return code <= 0xFFFF && in.skip_number();
}

// One bf_range subitem: a one-character destination is a range; a longer
// one would be spread over codes, which the index does not follow.
bool skim_bf_range(BcmapSkimmer& in, unsigned width, bool sequence, bool first, std::uint32_t& previous,
                   std::vector<CodeRange>& ranges) {
    std::uint32_t low = 0;
    if (first) {
        std::string_view bytes;
        if (!in.raw(kBfSourceWidth, bytes)) return false;
        low = masked_big_endian(bytes, 0xFFFF);
    } else {
        std::uint32_t delta = 0;
        if (!sequence && !in.masked(0xFFFF, delta)) return false;
        low = (previous + 1 + delta) & 0xFFFF;
    }
    std::uint32_t span = 0;
    std::string_view destination;
    if (!in.masked(0xFFFF, span) || !in.raw(width, destination)) return false;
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
bool skip_subitem(BcmapSkimmer& in, unsigned type, unsigned width, bool sequence, bool first) {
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

bool skim_mapping_record(BcmapSkimmer& in, std::uint8_t record_byte, std::size_t offset, Index& index) {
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
    BcmapSkimmer in(bytes);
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

}  // namespace

std::shared_ptr<const BcmapCodeTexts> BcmapCodeTexts::skim(std::string bytes) {
    auto index = skim_records(bytes);
    if (!index || index->ranges.empty()) return nullptr;
    auto texts = std::make_shared<BcmapCodeTexts>();
    for (std::size_t r = 0; r < index->offsets.size(); ++r) {
        const auto [first, last] = index->spans[r];
        if (!texts->index_.add(index->offsets[r], first, last)) return nullptr;
    }
    texts->index_.finish();
    texts->answers_.emplace(texts->index_.size());
    texts->bytes_ = std::move(bytes);
    sort_ranges(index->ranges);
    texts->ranges_ = std::move(index->ranges);
    return texts;
}

std::uint32_t BcmapCodeTexts::keep(std::string text) const {
    const auto character = quorvane::decode_utf8(text, 0);
    if (character.valid && character.length == text.size()) return character.code;
    long_texts_.push_back(std::move(text));
    return kLongText | static_cast<std::uint32_t>(long_texts_.size() - 1);
}

std::optional<MappedText> BcmapCodeTexts::answer(std::uint32_t kept) const {
    if ((kept & kLongText) != 0) return MappedText::view_of(long_texts_[kept & ~kLongText]);
    return MappedText::of_code_point(kept);
}

std::optional<MappedText> BcmapCodeTexts::find(std::uint16_t code) const {
    const auto entries = [&](const Record& record) {
        AllCodesSink sink;
        read_bcmap_record_at(bytes_, record.offset, sink);
        return std::move(sink.texts);
    };
    const auto store = [&](std::string text) { return keep(std::move(text)); };
    try {
        if (const auto found = answers_->find(index_, code, entries, store)) return answer(*found);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    return lookup_in_ranges(ranges_, code);
}

std::size_t BcmapCodeTexts::size() const {
    if (!size_) {
        auto sink = std::make_unique<CodesWithTextSink>();
        for (const Record& record : index_.records()) read_bcmap_record_at(bytes_, record.offset, *sink);
        size_ = ranges_.size() + sink->codes.count();
    }
    return *size_;
}

std::size_t BcmapCodeTexts::held_bytes() const {
    std::size_t bytes = sizeof(BcmapCodeTexts) + bytes_.capacity() + ranges_.capacity() * sizeof(CodeRange) +
                        index_.held_bytes() + answers_->held_bytes();
    for (const std::string& text : long_texts_) bytes += sizeof(std::string) + text.capacity();
    return bytes;
}

}  // namespace folioscope
