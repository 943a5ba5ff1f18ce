// The two map readers over the binary CMap records: codes to Unicode text
// (the character collections' CID-to-Unicode files) and codes to CIDs (the
// predefined CMaps).
#include <algorithm>

#include "cmap/bcmap_files.hpp"
#include "cmap/cmap_limits.hpp"
#include "core/utf16.hpp"
#include "core/utf8.hpp"

namespace folioscope {

namespace {

constexpr std::uint16_t kLastCode = 0xFFFF;

// Collects bf records into a ToUnicodeMap.
class UnicodeSink : public BcmapSink {
public:
    UnicodeFile file;

    void usecmap(std::string_view name) override { file.parent = std::string(name); }

    void bf_char(std::uint16_t code, const BcmapValue& destination) override {
        // Most destinations of the collection files are one character of the
        // basic plane: its UTF-8 goes into the map without a string between.
        if (destination.size == 2 && !quorvane::is_surrogate(destination.low16())) {
            char character[4];
            file.map.chars.set(code, std::string_view(character, quorvane::encode_utf8(destination.low16(), character)));
            return;
        }
        text_.clear();
        append_destination_text(destination, text_);
        if (!text_.empty()) file.map.chars.set(code, text_);
    }

    // A one-character destination is one range however long; a longer one is
    // spread over successive codes, one character each, up to the high end
    // (and never past the last code).
    void bf_range(std::uint16_t low, std::uint16_t high, const BcmapValue& destination) override {
        text_.clear();
        append_destination_text(destination, text_);
        const std::string_view text = text_;
        if (text.empty()) return;
        if (character_length(text, 0) == text.size()) {
            file.map.ranges.push_back({low, high, *quorvane::first_code_point(text)});
            return;
        }
        std::uint16_t code = low;
        for (std::size_t i = 0; i < text.size();) {
            const std::size_t length = character_length(text, i);
            file.map.chars.set(code, text.substr(i, length));
            i += length;
            if (code == high) break;
            if (code < kLastCode) ++code;
        }
    }

private:
    std::string text_;  // the current destination's text, reused

    // The bytes of the character at `i` of text this sink wrote (well formed).
    static std::size_t character_length(std::string_view text, std::size_t i) {
        return quorvane::decode_utf8(text, i).length;
    }
};

// Collects cid records into a CidCMap; code_width follows the widest record.
class CidSink : public BcmapSink {
public:
    CidFile file;
    bool over_budget = false;

    CidSink() { file.map.code_width = 1; }

    void mapping_record(unsigned /*type*/, unsigned width) override {
        file.map.code_width = static_cast<std::uint8_t>(std::max<unsigned>(file.map.code_width, width));
    }
    void usecmap(std::string_view name) override { file.parent = std::string(name); }

    void codespace_range(const BcmapValue& low, const BcmapValue& high) override {
        if (low.size < 1 || low.size > 4 || file.map.codespace.size() >= cmap_limits::codespace_ranges) return;
        file.map.codespace.push_back({low.low32(), high.low32(), low.size});
    }

    void cid_char(const BcmapValue& code, std::uint32_t cid) override {
        file.map.cids.set(code.low16(), static_cast<std::uint16_t>(cid));
    }

    // Codes low..high get consecutive CIDs from the first one; the CID stops
    // growing at 65535.
    void cid_range(const BcmapValue& low, const BcmapValue& high, std::uint32_t first_cid) override {
        const std::uint32_t first = low.low16();
        const std::uint32_t last = high.low16();
        if (first > last) return;
        expanded_ += last - first + 1;
        if (expanded_ > cmap_limits::cid_range_codes) {
            over_budget = true;
            return;
        }
        std::uint32_t cid = first_cid & 0xFFFF;
        for (std::uint32_t code = first; code <= last; ++code) {
            file.map.cids.set(static_cast<std::uint16_t>(code), static_cast<std::uint16_t>(cid));
            if (cid < 0xFFFF) ++cid;
        }
    }

private:
    std::uint64_t expanded_ = 0;
};

}  // namespace

std::expected<UnicodeFile, BcmapError> read_unicode_file(std::string_view bytes) {
    UnicodeSink sink;
    // Real files hold a little under two bytes of text per byte.
    sink.file.map.chars.reserve_text(std::min<std::size_t>(bytes.size() * 2, cmap_limits::bcmap_file_bytes));
    if (auto status = read_bcmap_records(bytes, sink); !status) return std::unexpected(std::move(status.error()));
    sort_ranges(sink.file.map.ranges);
    return std::move(sink.file);
}

std::expected<CidFile, BcmapError> read_cid_file(std::string_view bytes) {
    CidSink sink;
    if (auto status = read_bcmap_records(bytes, sink); !status) return std::unexpected(std::move(status.error()));
    if (sink.over_budget) return std::unexpected(BcmapError{"bcmap CID ranges cover too many codes"});
    return std::move(sink.file);
}

std::expected<ToUnicodeMap, BcmapError> parse_bcmap_unicode(std::string_view bytes, const BcmapsDir& folder) {
    auto file = read_unicode_file(bytes);
    if (!file) return std::unexpected(std::move(file.error()));
    return merge_unicode_parents(std::move(*file), folder, {});
}

std::expected<CidCMap, BcmapError> parse_bcmap_cid(std::string_view bytes, const BcmapsDir& folder) {
    auto file = read_cid_file(bytes);
    if (!file) return std::unexpected(std::move(file.error()));
    return merge_cid_parents(std::move(*file), folder, {});
}

}  // namespace folioscope
