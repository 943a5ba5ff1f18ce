#pragma once
// The code-to-Unicode map of one font and its lookup. Built from ToUnicode
// CMaps, binary CMap files, the built-in Korea1 table and embedded font
// programs; read by the decoding of shown strings through lookup_unicode.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cmap/cid_cmap.hpp"
#include "cmap/code_keyed_table.hpp"

namespace folioscope {

// One run of codes mapped to consecutive code points: code c maps to
// first_code_point + (c - first_code). Nothing checks first_code <= last_code
// or that the code points are Unicode scalar values; a range that breaks
// either yields nothing for the codes it cannot serve.
struct CodeRange {
    std::uint16_t first_code = 0;
    std::uint16_t last_code = 0;
    std::uint32_t first_code_point = 0;
};

// Single codes with their UTF-8 text (one or more characters), one entry per
// code. Texts live in one buffer; find() hands out views into it.
class CodeTextTable {
public:
    // The text under `code`; valid until the table is changed.
    std::optional<std::string_view> find(std::uint16_t code) const noexcept {
        const TextSlot* slot = slots_.find(code);
        if (slot == nullptr) return std::nullopt;
        return std::string_view(texts_).substr(slot->offset, slot->length);
    }
    bool contains(std::uint16_t code) const noexcept { return slots_.contains(code); }

    // Stores `text` under `code`, replacing an earlier entry.
    void set(std::uint16_t code, std::string_view text);

    std::size_t size() const noexcept { return slots_.size(); }
    bool empty() const noexcept { return slots_.empty(); }
    // The bytes the table holds: its slots and its texts.
    std::size_t held_bytes() const noexcept { return slots_.held_bytes() + texts_.capacity(); }
    // Room for this many bytes of text, so filling a large map copies less.
    void reserve_text(std::size_t bytes) { texts_.reserve(bytes); }

    // Calls visit(code, text) for every entry, in ascending code order.
    template <typename Visit>
    void for_each(Visit&& visit) const {
        slots_.for_each([&](std::uint16_t code, const TextSlot& slot) {
            visit(code, std::string_view(texts_).substr(slot.offset, slot.length));
        });
    }

private:
    struct TextSlot {
        std::uint32_t offset = 0;
        std::uint32_t length = 0;
    };
    // Rewrites the buffer with the texts in use only.
    void compact();

    CodeKeyedTable<TextSlot> slots_;
    std::string texts_;
    std::size_t unused_ = 0;  // bytes of replaced texts still in the buffer
};

struct ToUnicodeMap;
class BcmapCodeTexts;

// The text an entry of CodeTextTable stores for `text`: the text itself, or
// for a lam followed by an alef as one code's text, their ligature.
std::string_view stored_code_text(std::string_view text) noexcept;

// A character collection's text for codes read through a code-to-CID map,
// each code looked up when it is asked for: writing out the text of every
// code a predefined CMap covers would cost far more than the few codes a
// document shows. Without a CMap each code is its own CID.
struct CodesThroughCids {
    std::shared_ptr<const CidCMap> cmap;               // null: Identity
    std::shared_ptr<const ToUnicodeMap> collection;    // never null
};

struct ToUnicodeMap {
    std::vector<CodeRange> ranges;  // sorted by first_code
    CodeTextTable chars;
    // A binary CMap file's single codes and ranges, read as they are asked
    // for (a character collection's file): the map holds no other entries.
    std::shared_ptr<const BcmapCodeTexts> file_chars;
    // Codes that chars and ranges leave are looked up through it, when set.
    std::shared_ptr<const CodesThroughCids> through_cids;
    // Set only by the marker decoder: codes the map does not resolve are then
    // read as the characters of the same value.
    bool codes_are_unicode = false;
    // Bytes per code in shown strings: 1 reads one-byte codes, anything else
    // two-byte big-endian codes.
    std::uint8_t code_width = 0;
};

// The bytes a map holds, its tables' storage and the maps it reads codes
// through included.
std::size_t held_bytes(const ToUnicodeMap& map);

// The size by which competing maps of one font are ranked: ranges plus chars,
// plus what a map read through CIDs would hold written out (the codes of its
// CMap that have a text, or for Identity the collection's own size).
std::size_t map_size(const ToUnicodeMap& map);

// The CMap whose codespace splits the strings that the map reads: the
// predefined CMap it reads codes through, when that CMap has codespace
// ranges; null for any other map (its codes are read by its code width).
const CidCMap* codes_split_by(const ToUnicodeMap& map) noexcept;

// True when some code of the map has a text through its CIDs.
bool any_code_through_cids(const CodesThroughCids& source) noexcept;

// The text of one code: a view into the map's chars, or one character held
// inline (codes served by a range). Copying it is safe; a view into the map
// stays valid while the map is alive and unchanged.
class MappedText {
public:
    static MappedText view_of(std::string_view text) noexcept;
    static MappedText of_code_point(char32_t code_point) noexcept;  // a Unicode scalar value

    std::string_view text() const noexcept {
        return data_ != nullptr ? std::string_view(data_, size_) : std::string_view(inline_, size_);
    }
    std::string to_string() const { return std::string(text()); }

private:
    const char* data_ = nullptr;
    std::uint32_t size_ = 0;
    char inline_[4] = {};
};

// The text of `code`: its chars entry, else the nearest range starting at or
// below the code when that range contains it and gives a Unicode scalar
// value, else what file_chars gives it. Allocates only when file_chars reads
// a code for the first time.
std::optional<MappedText> lookup_unicode(const ToUnicodeMap& map, std::uint16_t code) noexcept;

// The ranges' part of that lookup, over ranges sorted by first code.
std::optional<MappedText> lookup_in_ranges(const std::vector<CodeRange>& ranges, std::uint16_t code) noexcept;

// The parent with the child's entries added: the child's chars replace the
// parent's, the ranges of both are sorted into one list, code_width is the
// larger of the two and codes_are_unicode is the parent's.
ToUnicodeMap merge_cmap_entries(ToUnicodeMap parent, ToUnicodeMap child);

// Sorts ranges by first_code (the order among equal first codes is unspecified).
void sort_ranges(std::vector<CodeRange>& ranges);

}  // namespace folioscope
