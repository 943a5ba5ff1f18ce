// libFuzzer target: the rectangle and alignment table detectors on page
// records decoded from the input. Each 9-byte record is a kind byte and four
// 16-bit numbers (x, y, width, height in half points); an odd kind makes a
// text item whose text and size the kind picks, an even kind a rectangle.
// Kinds 0xFC to 0xFF put NaN or an infinity into the record. A broken
// invariant of the results aborts.
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "tables/alignment_grid.hpp"
#include "tables/cluster_touching_rects.hpp"
#include "tables/detect_heuristic_tables.hpp"
#include "tables/detect_rect_tables.hpp"

namespace {

using namespace folioscope;

void require(bool condition) {
    if (!condition) std::abort();
}

constexpr std::array<const char*, 8> kTexts = {"12.5", "$", "Total:", "the cat sat", "Intro ..... 5", " ",
                                                "\u05E9\u05DC\u05D5\u05DD", "$ 1,200 $ 3,400 (500)"};
constexpr std::array<float, 4> kSizes = {6.0f, 8.0f, 10.0f, 12.0f};

float number(const std::uint8_t* p) {
    std::int16_t value;
    std::memcpy(&value, p, sizeof value);
    return static_cast<float>(value) * 0.5f;
}

struct Page {
    std::vector<TextItem> items;
    std::vector<PageRect> rects;
};

Page decode(const std::uint8_t* data, std::size_t size) {
    Page page;
    for (std::size_t at = 0; at + 9 <= size && page.items.size() + page.rects.size() < 4096; at += 9) {
        std::uint8_t kind = data[at];
        std::array<float, 4> v{number(data + at + 1), number(data + at + 3), number(data + at + 5),
                               number(data + at + 7)};
        if (kind >= 0xFC) v[kind & 3] = (kind & 1) ? INFINITY : std::nanf("");
        if (kind & 1) {
            TextItem item;
            item.text = kTexts[(kind >> 1) & 7];
            item.font_size = kSizes[(kind >> 4) & 3];
            item.x = v[0];
            item.y = v[1];
            item.width = v[2];
            item.height = item.font_size;
            item.page = 1;
            page.items.push_back(std::move(item));
        } else {
            page.rects.push_back({v[0], v[1], v[2], v[3], 1});
        }
    }
    return page;
}

void check_indices(const std::vector<DetectedTable>& tables, std::size_t count, bool ascending) {
    for (const auto& table : tables) {
        for (std::size_t i = 0; i < table.item_indices.size(); ++i) {
            require(table.item_indices[i] < count);
            if (ascending && i > 0) require(table.item_indices[i - 1] < table.item_indices[i]);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Page page = decode(data, size);
    auto rect_result = detect_rect_tables(page.items, page.rects, 1);
    require(rect_result.tables.empty() || rect_result.areas.empty());
    check_indices(rect_result.tables, page.items.size(), false);

    std::vector<RectBox> boxes;
    for (const auto& rect : page.rects) boxes.push_back(normalise_rect(rect));
    std::size_t grouped = 0;
    for (const auto& group : cluster_touching_rects(boxes, 1)) grouped += group.size();
    require(grouped == boxes.size());

    for (bool multi_column : {false, true}) {
        check_indices(detect_heuristic_tables(page.items, multi_column, 10.0f), page.items.size(), true);
    }
    if (page.items.size() >= 2) {
        std::vector<AlignmentCandidate> candidates;
        for (std::size_t i = 0; i < page.items.size(); ++i) candidates.push_back({i, &page.items[i]});
        for (bool strict : {false, true}) {
            if (auto table = build_alignment_grid(candidates, strict)) {
                for (const auto& row : table->cells) require(row.size() == table->columns.size());
            }
        }
    }
    return 0;
}
