/*
 * Turns short specs into text items and lines, so that a test states just the values it depends
 * on; a one-item line goes through the same path as a longer one, and items keep the order given,
 * whatever their x.
 */
#pragma once
// Small builders of text items and lines for the Markdown tests.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "layout/layout_records.hpp"

namespace folioscope::test {

// Tests fill this by designated initializers, which must follow the order of declaration, so
// moving a field breaks their tables.
struct ItemSpec {
    std::string text;
    float x = 72.0f;
    float width = 0.0f;  // 0: estimated from the characters
    float size = 10.0f;
    bool bold = false;
    bool italic = false;
    std::string font = "F1";
    std::optional<std::int64_t> mcid = std::nullopt;
    float y_shift = 0.0f;
    bool monospace = false;
};

inline TextItem make_item(const ItemSpec& spec, float y, std::uint32_t page) {
    TextItem item;
    item.text = spec.text;
    item.font = spec.font;
    item.x = spec.x;
    item.y = y + spec.y_shift;
    // Zero and negative widths both get the estimate of 5 per byte, whatever the size: "text" is
    // 20 wide, and a three-byte bullet 15.
    item.width = spec.width > 0.0f ? spec.width : 5.0f * static_cast<float>(spec.text.size());
    item.height = spec.size;
    item.font_size = spec.size;
    item.page = page;
    item.bold = spec.bold;
    item.italic = spec.italic;
    item.mcid = spec.mcid;
    item.monospace = spec.monospace;
    return item;
}

inline TextLine make_line(std::vector<ItemSpec> specs, float y, std::uint32_t page = 1, float ratio = 0.1f) {
    TextLine line;
    line.y = y;
    line.page = page;
    line.word_gap_ratio = ratio;
    for (const ItemSpec& spec : specs) line.items.push_back(make_item(spec, y, page));
    return line;
}

// A one-item line of body text.
inline TextLine text_line(std::string text, float y, std::uint32_t page = 1, float size = 10.0f, float x = 72.0f) {
    return make_line({{.text = std::move(text), .x = x, .size = size}}, y, page);
}

}  // namespace folioscope::test
