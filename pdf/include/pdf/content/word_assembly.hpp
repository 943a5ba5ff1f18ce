#pragma once
// Words from the raw runs that a page's content shows: measuring shown
// strings, the width trusted for a run, and the assembly of runs into lines
// and words.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "pdf/content/page_records.hpp"

namespace folioscope {

// The advance of a shown string in text space, scaled by the font size:
// char_spacing × codes + font_size × (sum of widths × scale) + word_spacing
// × codes equal to 32. Codes are single bytes, or big-endian byte pairs when
// `font.is_cid` (an odd last byte is ignored). A code without an entry in
// `font.widths` has `font.default_width`.
//
// `font` is any font-widths record with the fields `widths` (a map from code
// to width in glyph units with `find`), `scale`, `default_width` and
// `is_cid`.
template <class FontWidthsRecord>
float shown_string_width(std::string_view bytes, const FontWidthsRecord& font, float font_size, float char_spacing,
                         float word_spacing) {
    using Code = typename decltype(font.widths)::key_type;
    float sum = 0.0f;
    std::size_t codes = 0;
    std::size_t spaces = 0;
    auto add = [&](std::uint32_t code) {
        auto found = font.widths.find(static_cast<Code>(code));
        sum += static_cast<float>(found != font.widths.end() ? found->second : font.default_width);
        ++codes;
        spaces += code == 32 ? 1 : 0;
    };
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    if (font.is_cid) {
        for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) add(static_cast<std::uint32_t>(data[i]) << 8 | data[i + 1]);
    } else {
        for (std::size_t i = 0; i < bytes.size(); ++i) add(data[i]);
    }
    return char_spacing * static_cast<float>(codes) + font_size * (sum * static_cast<float>(font.scale)) +
           word_spacing * static_cast<float>(spaces);
}

// The width the assembly trusts for a run: its own, except that a run with
// a space whose width per character is beyond 0.85 × its size is taken as
// at most 0.6 × size per character. Unmeasured widths (0 or less) stay.
float estimated_item_width(const TextItem& item);

// The page's items from its raw runs (in content order): runs are grouped
// into lines (same page, y within 5 units of the line's first run), each
// line ordered by x (descending for a right-to-left line), lines from the
// top of each page down; neighbouring runs of similar size merge into words,
// with a space where the gap calls for one; small digit runs right after a
// word (footnote marks) are attached to it.
std::vector<TextItem> assemble_words(std::vector<TextItem> runs);

}  // namespace folioscope
