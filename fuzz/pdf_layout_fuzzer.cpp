// libFuzzer target: the PDF layout and table detectors on page records read
// from the input (raw float bits, so NaN, infinities and huge values come
// through), plus a tagged table naming the items' marked content.
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "layout/body_font.hpp"
#include "layout/column_gutters.hpp"
#include "layout/reading_order.hpp"
#include "layout/text_columns.hpp"
#include "tables/line_tables.hpp"
#include "tables/struct_tables.hpp"
#include "tables/table_markdown.hpp"
#include "tables/table_validators.hpp"

namespace {

// A cursor over the input that never fails: past the end, byte() gives 0 without moving, so a
// record cut short is completed with zeros and callers need no bounds checks.
struct Reader {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t pos = 0;

    bool more() const { return pos < size; }
    std::uint8_t byte() { return pos < size ? data[pos++] : 0; }
    float number() {
        // Small values most of the time, raw bits when the flag byte asks.
        const std::uint8_t kind = byte();
        // The flag byte is not part of the value here: the next four bytes are, highest first. So
        // 80 7F 80 00 00 reads as plus infinity.
        if (kind & 0x80) {
            std::uint32_t bits = 0;
            for (int i = 0; i < 4; ++i) bits = (bits << 8) | byte();
            float value;
            std::memcpy(&value, &bits, sizeof value);
            return value;
        }
        // The top bit is clear here, so the value runs from 0 to 8191.75 in quarter steps and is
        // never negative: 01 90 gives 400 * 0.25 = 100.
        return static_cast<float>((kind << 8) | byte()) * 0.25f;
    }
    std::string text() {
        const std::size_t length = byte() % 24;
        std::string out;
        for (std::size_t i = 0; i < length && more(); ++i) out += static_cast<char>(byte());
        return out;
    }
};

struct Page {
    std::vector<folioscope::TextItem> items;
    std::vector<folioscope::PageSegment> segments;
    std::vector<folioscope::PageRect> rects;
    folioscope::StructTable table;
};

// Each pass takes at least the tag byte, so the loop ends on any input.
Page read_page(Reader& in) {
    Page page;
    folioscope::StructRow row;
    while (in.more()) {
        switch (in.byte() % 5) {
            case 0:
            case 1: {
                folioscope::TextItem item;
                item.text = in.text();
                item.x = in.number();
                item.y = in.number();
                item.width = in.number();
                item.font_size = in.number();
                // Pages stay within 0 to 2, the numbers the entry point loops over.
                item.page = in.byte() % 3;
                // The mcid range is the one table cells draw from below, so that items and cells
                // often share an id. With the bit clear the field keeps its default.
                if (in.byte() & 1) item.mcid = in.byte() % 16;
                page.items.push_back(std::move(item));
                break;
            }
            case 2:
                // A braced list evaluates left to right, so the input bytes map to the fields in a
                // fixed order.
                page.segments.push_back({in.number(), in.number(), in.number(), in.number(), in.byte() % 3u});
                break;
            case 3:
                page.rects.push_back({in.number(), in.number(), in.number(), in.number(), in.byte() % 3u});
                break;
            default: {
                folioscope::StructCell cell;
                cell.is_header = in.byte() & 1;
                cell.mcids.push_back({static_cast<std::int64_t>(in.byte() % 16), in.byte() % 3u});
                row.push_back(std::move(cell));
                // The moved-from row has unspecified contents, so it is cleared before the next
                // cell goes in.
                if (in.byte() & 1) page.table.rows.push_back(std::move(row)), row.clear();
            }
        }
    }
    // The open row is added even when it has no cells, so the detectors also meet empty rows.
    page.table.rows.push_back(std::move(row));
    return page;
}

}  // namespace

// Results are thrown away: a run fails only by crashing, hanging or tripping a sanitizer.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Reader in{data, size};
    const Page page = read_page(in);
    using namespace folioscope;
    (void)compute_body_font_size(page.items);
    for (std::uint32_t number = 0; number < 3; ++number) {
        (void)detect_columns(page.items, number, number == 1);
        for (const auto& table : detect_line_tables(page.items, page.segments, number)) {
            (void)format_table_markdown(table);
            (void)looks_like_data_grid(table.cells, true);
            (void)char_class_ratios_test(table.cells);
            (void)column_count_consistency(table.cells);
            (void)looks_like_key_value_form(table.cells);
        }
        for (const auto& table : detect_struct_tables(page.items, std::span(&page.table, 1), number)) {
            (void)format_table_markdown(table);
        }
    }
    for (const auto& span : detect_column_gutters(page.items)) (void)rects_over_span(page.rects, 1, span.left, span.right);
    const auto lines = layout_page_lines(page.items, {}, std::unordered_set<std::uint32_t>{1});
    // The item texts as a grid, for the validators and the writer.
    CellGrid grid;
    // One row per line and one cell per item, so rows can differ in length.
    for (const auto& line : lines) {
        grid.emplace_back();
        for (const auto& item : line.items) grid.back().push_back(item.text);
    }
    auto table = new_detected_table({}, {}, grid, {});
    (void)format_table_markdown(table);
    // Flipping the flag sends the same table through the writer with both values, whichever it
    // started with.
    table.toc_like = !table.toc_like;
    (void)format_table_markdown(table);
    return 0;
}
