// The code-to-Unicode map: storage of single-code texts, lookup and merge.
#include "cmap/to_unicode_map.hpp"

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

#include "cmap/bcmap_code_texts.hpp"
#include "core/utf8.hpp"

namespace folioscope {

namespace {

// Replaced texts below this many bytes are left in the buffer.
constexpr std::size_t compaction_bytes = 1U << 16;

bool is_scalar_value(std::uint64_t value) {
    return value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF);
}

bool range_contains(const CodeRange& range, std::uint16_t code) {
    return range.first_code <= code && code <= range.last_code;
}

// The code point that `range` gives `code`, when the range contains the code
// and the sum (taken without wrap-around) is a Unicode scalar value.
std::optional<char32_t> range_code_point(const CodeRange& range, std::uint16_t code) {
    if (!range_contains(range, code)) return std::nullopt;
    const std::uint64_t value = std::uint64_t{range.first_code_point} + (code - range.first_code);
    if (!is_scalar_value(value)) return std::nullopt;
    return static_cast<char32_t>(value);
}

}  // namespace

namespace {

// Lam followed by an alef (madda, hamza above, hamza below, plain) as the
// text of one code is the lam-alef ligature: its isolated presentation
// form (U+FEF5, U+FEF7, U+FEF9, U+FEFB) keeps it one character, so that the
// letters of the one glyph stay together when shown text is turned from
// visual into reading order.
constexpr std::pair<std::string_view, std::string_view> kLamAlefLigatures[] = {
    {"\xD9\x84\xD8\xA2", "\xEF\xBB\xB5"},
    {"\xD9\x84\xD8\xA3", "\xEF\xBB\xB7"},
    {"\xD9\x84\xD8\xA5", "\xEF\xBB\xB9"},
    {"\xD9\x84\xD8\xA7", "\xEF\xBB\xBB"},
};

[[gnu::always_inline]] inline std::string_view as_one_glyph(std::string_view text) {
    if (text.size() != 4) return text;
    for (const auto& [letters, ligature] : kLamAlefLigatures)
        if (text == letters) return ligature;
    return text;
}

}  // namespace

std::string_view stored_code_text(std::string_view text) noexcept { return as_one_glyph(text); }

void CodeTextTable::set(std::uint16_t code, std::string_view text) {
    text = as_one_glyph(text);
    // A replacing text that fits where the replaced one was takes its place;
    // a longer one is appended, and once replaced texts fill half the buffer
    // it is rewritten, so a map that replaces one entry over and over holds
    // no more than twice its texts.
    if (const TextSlot* old = slots_.find(code)) {
        const TextSlot replaced = *old;
        if (text.size() <= replaced.length) {
            texts_.replace(replaced.offset, text.size(), text);
            unused_ += replaced.length - text.size();
            slots_.set(code, TextSlot{replaced.offset, static_cast<std::uint32_t>(text.size())});
            return;
        }
        unused_ += replaced.length;
    }
    if (unused_ >= compaction_bytes && unused_ > texts_.size() / 2) compact();
    // Offsets are 32-bit, so a buffer at that size takes no more texts.
    if (texts_.size() + text.size() > std::numeric_limits<std::uint32_t>::max()) return;
    const TextSlot slot{static_cast<std::uint32_t>(texts_.size()), static_cast<std::uint32_t>(text.size())};
    texts_.append(text);
    slots_.set(code, slot);
}

void CodeTextTable::compact() {
    std::string kept;
    kept.reserve(texts_.size() - unused_);
    std::vector<std::pair<std::uint16_t, TextSlot>> moved;
    moved.reserve(slots_.size());
    slots_.for_each([&](std::uint16_t code, const TextSlot& slot) {
        moved.emplace_back(code, TextSlot{static_cast<std::uint32_t>(kept.size()), slot.length});
        kept.append(texts_, slot.offset, slot.length);
    });
    for (const auto& [code, slot] : moved) slots_.set(code, slot);
    texts_ = std::move(kept);
    unused_ = 0;
}

MappedText MappedText::view_of(std::string_view text) noexcept {
    MappedText mapped;
    // A null data pointer marks inline text, so an empty view points at "".
    mapped.data_ = text.data() != nullptr ? text.data() : "";
    mapped.size_ = static_cast<std::uint32_t>(text.size());
    return mapped;
}

MappedText MappedText::of_code_point(char32_t code_point) noexcept {
    MappedText mapped;
    mapped.size_ = static_cast<std::uint32_t>(quorvane::encode_utf8(code_point, mapped.inline_));
    return mapped;
}

namespace {

// The code's CID through the source's CMap (the code itself for Identity).
std::optional<std::uint16_t> cid_of(const CodesThroughCids& source, std::uint16_t code) noexcept {
    if (!source.cmap) return code;
    return find_cid(*source.cmap, code);
}

// The collection's text of the code's CID. Its texts went through
// CodeTextTable::set when it was read and its ranges give one character, so
// each answer is already what a table written from it would store.
std::optional<MappedText> lookup_through_cids(const CodesThroughCids& source, std::uint16_t code) noexcept {
    const auto cid = cid_of(source, code);
    if (!cid) return std::nullopt;
    return lookup_unicode(*source.collection, *cid);
}

// The codes of the source's CMap that have a text.
std::size_t codes_with_text(const CodesThroughCids& source) noexcept {
    std::size_t count = 0;
    for_each_code_cid(*source.cmap, [&](std::uint16_t code, std::uint16_t) {
        count += lookup_through_cids(source, code).has_value() ? 1 : 0;
    });
    return count;
}

// Kept out of line: the lookup of the other maps spills nothing for it.
[[gnu::noinline]] std::optional<MappedText> lookup_in_file(const BcmapCodeTexts& file, std::uint16_t code) noexcept {
    return file.find(code);
}

}  // namespace

// The range whose first code equals the code, else the one before the
// insertion point, read for the code.
std::optional<MappedText> lookup_in_ranges(const std::vector<CodeRange>& ranges, std::uint16_t code) noexcept {
    const auto at = std::lower_bound(ranges.begin(), ranges.end(), code,
                                     [](const CodeRange& range, std::uint16_t c) { return range.first_code < c; });
    if (at != ranges.end()) {
        if (const auto cp = range_code_point(*at, code)) return MappedText::of_code_point(*cp);
    }
    if (at != ranges.begin()) {
        if (const auto cp = range_code_point(*(at - 1), code)) return MappedText::of_code_point(*cp);
    }
    return std::nullopt;
}

std::optional<MappedText> lookup_unicode(const ToUnicodeMap& map, std::uint16_t code) noexcept {
    if (const auto text = map.chars.find(code)) return MappedText::view_of(*text);
    if (const auto text = lookup_in_ranges(map.ranges, code)) return text;
    if (map.file_chars) [[unlikely]] return lookup_in_file(*map.file_chars, code);
    if (map.through_cids) return lookup_through_cids(*map.through_cids, code);
    return std::nullopt;
}

const CidCMap* codes_split_by(const ToUnicodeMap& map) noexcept {
    if (!map.through_cids || !map.through_cids->cmap || map.through_cids->cmap->codespace.empty()) return nullptr;
    return map.through_cids->cmap.get();
}

bool any_code_through_cids(const CodesThroughCids& source) noexcept {
    if (!source.cmap) return map_size(*source.collection) > 0;
    return any_code_cid(*source.cmap,
                        [&](std::uint16_t code, std::uint16_t) { return lookup_through_cids(source, code).has_value(); });
}

std::size_t held_bytes(const ToUnicodeMap& map) {
    std::size_t bytes = sizeof(ToUnicodeMap) + map.ranges.capacity() * sizeof(CodeRange) + map.chars.held_bytes();
    if (map.file_chars) bytes += map.file_chars->held_bytes();
    if (const auto& source = map.through_cids) {
        bytes += sizeof(CodesThroughCids) + held_bytes(*source->collection);
        if (source->cmap) bytes += sizeof(CidCMap) + held_cid_bytes(*source->cmap);
    }
    return bytes;
}

std::size_t map_size(const ToUnicodeMap& map) {
    std::size_t size = map.ranges.size() + map.chars.size() + (map.file_chars ? map.file_chars->size() : 0);
    if (const auto& source = map.through_cids) {
        size += source->cmap ? codes_with_text(*source) : map_size(*source->collection);
    }
    return size;
}

void sort_ranges(std::vector<CodeRange>& ranges) {
    std::sort(ranges.begin(), ranges.end(),
              [](const CodeRange& a, const CodeRange& b) { return a.first_code < b.first_code; });
}

ToUnicodeMap merge_cmap_entries(ToUnicodeMap parent, ToUnicodeMap child) {
    child.chars.for_each([&](std::uint16_t code, std::string_view text) { parent.chars.set(code, text); });
    parent.ranges.insert(parent.ranges.end(), child.ranges.begin(), child.ranges.end());
    sort_ranges(parent.ranges);
    parent.code_width = std::max(parent.code_width, child.code_width);
    return parent;
}

}  // namespace folioscope
