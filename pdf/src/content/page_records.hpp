#pragma once
// The plain records that content extraction produces for every later PDF
// stage: positioned text, drawn rectangles, stroked segments and the bundle
// of one extraction run. They own their strings and point into nothing, so
// they outlive the loaded document.
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace folioscope {

// What a text item stands for. A Link carries its target in
// `TextItem::link_target`.
enum class TextItemKind : std::uint8_t { Text, Image, Link, FormField };

// One positioned piece of text of a page, in page space (points, y up).
struct TextItem {
    std::optional<std::int64_t> mcid;
    std::string text;
    std::string font;  // resource name as written before "Tf"
    TextItemKind kind = TextItemKind::Text;
    std::string link_target;  // the payload of a Link item, empty otherwise
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;  // 0 or less: not measured
    float height = 0.0f;
    float font_size = 0.0f;
    std::uint32_t page = 0;  // 1-based
    bool bold = false;
    bool italic = false;
    bool monospace = false;  // the font's BaseFont names a monospace family
    bool across = false;     // runs at a right angle to the page's text (a stamp up the margin)
};

// Deep copy of an item (the records are plain values, so a copy is one).
inline TextItem clone_text_item(const TextItem& item) { return item; }

// A rectangle as drawn: width and height keep their sign.
struct PageRect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    std::uint32_t page = 0;
};

// One straight segment of a stroked path.
struct PageSegment {
    float x1 = 0.0f;
    float y1 = 0.0f;
    float x2 = 0.0f;
    float y2 = 0.0f;
    std::uint32_t page = 0;
};

// Page number to the typical gap between words, as a multiple of the font size.
using WordGapRatios = std::unordered_map<std::uint32_t, float>;

// The visible area of a page (its CropBox within its MediaBox) in the
// coordinates of its items, that is after its /Rotate. Letter when unknown.
struct PageBox {
    float left = 0.0f;
    float bottom = 0.0f;
    float right = 612.0f;
    float top = 792.0f;
};

// Page number to its box; a page without an entry reads as Letter.
using PageBoxes = std::unordered_map<std::uint32_t, PageBox>;

// Everything one extraction run gives for a document.
//
// `items` come page by page in ascending page number: first a page's words
// in the order the word assembly gives them, then its link items in the
// order of its annotations. After the last page come the form-field items of
// the whole document, each with the page of its widget, so the items of one
// page are not always contiguous: filter on `page`. `rects` and `segments`
// come page by page, each page's in the order its path collector gives.
struct PageExtraction {
    std::vector<TextItem> items;
    std::vector<PageRect> rects;
    std::vector<PageSegment> segments;
    PageBoxes page_boxes;
    WordGapRatios word_gap_ratios;  // a page without an entry reads as 0.1; entries lie in [0.5, 2.0]
    std::unordered_set<std::uint32_t> gid_name_pages;  // pages with a font naming "gid" glyphs
    // Pages whose runs of a font with unverified codes read as signs and were dropped.
    std::unordered_set<std::uint32_t> unreadable_font_pages;
    // Pages whose content was damaged (read leniently, as far as it could
    // be) or could not be interpreted at all.
    std::unordered_set<std::uint32_t> damaged_pages;
};

}  // namespace folioscope
