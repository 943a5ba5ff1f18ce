// libFuzzer target: the whole PDF Markdown conversion on page records decoded
// from the input. Each 10-byte record is a kind byte, a page byte and four
// 16-bit numbers (half points). The kind's low two bits choose a text item,
// an image item, a rectangle or a segment; its other bits pick the item's
// text and size. Kinds 0xFC to 0xFF put NaN or an infinity into the record.
// Structure tables and roles come from the text items' ids.
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "writer/pdf_to_markdown.hpp"

namespace {

using namespace folioscope;

constexpr std::array<const char*, 8> kTexts = {"12.5", "Total 12 34", "the cat sat.", "Intro ..... 5", " ",
                                                "12 kg", "Name ~~~ 3", "| a |"};
constexpr std::array<float, 4> kSizes = {6.0f, 8.0f, 10.0f, 18.0f};

float number(const std::uint8_t* p) {
    std::int16_t value;
    std::memcpy(&value, p, sizeof value);
    return static_cast<float>(value) * 0.5f;
}

struct Records {
    std::vector<TextItem> items;
    std::vector<PageRect> rects;
    std::vector<PageSegment> segments;
};

Records decode(const std::uint8_t* data, std::size_t size) {
    Records records;
    for (std::size_t at = 0; at + 10 <= size && at < 10 * 8192; at += 10) {
        const std::uint8_t kind = data[at];
        const std::uint32_t page = data[at + 1] % 6;  // page 0 too: a number like any other
        std::array<float, 4> v{number(data + at + 2), number(data + at + 4), number(data + at + 6),
                               number(data + at + 8)};
        if (kind >= 0xFC) v[kind & 3] = (kind & 1) ? INFINITY : std::nanf("");
        switch (kind & 3) {
            case 0:
            case 1: {
                TextItem item;
                item.kind = (kind & 3) == 0 ? TextItemKind::Text : TextItemKind::Image;
                item.text = kTexts[(kind >> 2) & 7];
                item.font_size = item.height = kSizes[(kind >> 5) & 3];
                item.x = v[0];
                item.y = v[1];
                item.width = v[2];
                item.page = page;
                item.bold = v[3] > 0.0f;
                if (kind & 0x80) item.mcid = static_cast<std::int64_t>(records.items.size() % 16);
                records.items.push_back(std::move(item));
                break;
            }
            case 2: records.rects.push_back({v[0], v[1], v[2], v[3], page}); break;
            default: records.segments.push_back({v[0], v[1], v[2], v[3], page}); break;
        }
    }
    return records;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Records records = decode(data, size);
    StructRoleMap roles;
    StructTable table;
    for (std::int64_t id = 0; id < 16; ++id) {
        roles[1][id] = id % 3 == 0 ? StructRole::H1 : StructRole::P;
        if (id < 8) {
            if (id % 2 == 0) table.rows.emplace_back();
            table.rows.back().push_back(StructCell{{{id, 1}}, id < 2});
        }
    }
    const std::vector<StructTable> tables = {table};
    MarkdownOptions options;
    options.strip_headers_footers = size % 2 == 0;
    convert_pdf_to_markdown(std::move(records.items), options, records.rects, records.segments, {},
                            size % 3 == 0 ? nullptr : &roles, tables);
    return 0;
}
