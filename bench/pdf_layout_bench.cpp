// Times the layout pass and the table detectors of this branch on one
// synthetic page: WORDS word items in two text columns (one tagged with
// marked content), SEGMENTS stroked segments (a ruled grid and short
// strokes scattered over the page) and as many rectangles.
//
//   pdf_layout_bench WORDS SEGMENTS REPEATS
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "layout/body_font.hpp"
#include "layout/column_gutters.hpp"
#include "layout/reading_order.hpp"
#include "layout/text_columns.hpp"
#include "tables/line_tables.hpp"
#include "tables/struct_tables.hpp"

using namespace folioscope;

namespace {

// Fills one page with words, strokes, rectangles and a tagged table, then hands the same read-only
// data to each layout and table function in turn. Each function runs several times and its
// shortest wall-clock time is printed. A count taken from each result goes into a running sum
// printed at the end, so the calls cannot be optimised away. All content sits on page 1, the
// number given to the functions that take a page.
struct Page {
    std::vector<TextItem> items;
    std::vector<PageSegment> segments;
    std::vector<PageRect> rects;
    StructTable table;
};

Page make_page(std::size_t words, std::size_t segments) {
    Page page;
    std::uint32_t seed = 12345;
    // The fixed seed and 32-bit wraparound give the same page for the same arguments. An added or
    // removed draw changes all the content drawn after it.
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    const std::size_t words_per_line = 8;
    StructRow row;
    for (std::size_t i = 0; i < words; ++i) {
        const std::size_t line = i / (2 * words_per_line);
        const bool right = (i / words_per_line) % 2 == 1;
        const std::size_t slot = i % words_per_line;
        TextItem item;
        item.text = "word" + std::to_string(i % 977);
        // Left-column words end by 72 + 7 * 27 + 2 + 22 = 285, which leaves a gutter of at least
        // 35 before the right column.
        item.x = (right ? 320.0f : 72.0f) + static_cast<float>(slot) * 27.0f + static_cast<float>(next() % 3);
        item.y = 100000.0f - 12.0f * static_cast<float>(line);
        item.width = 22.0f;
        item.font_size = (next() % 10 == 0) ? 14.0f : 10.0f;
        item.page = 1;
        item.mcid = static_cast<std::int64_t>(i);
        page.items.push_back(std::move(item));
        if (i < 5000) {
            row.push_back(StructCell{{{static_cast<std::int64_t>(i), 1}}, false});
            // Five one-word cells make a row, up to 1,000 rows; an incomplete last row is dropped.
            // clear() makes the moved-from row usable again.
            if (row.size() == 5) page.table.rows.push_back(std::move(row)), row.clear();
        }
    }
    for (std::size_t s = 0; s < segments; ++s) {
        const float x = static_cast<float>(next() % 500) + 50.0f;
        const float y = static_cast<float>(next() % 100000);
        if (s % 2 == 0) page.segments.push_back({x, y, x + 40.0f + static_cast<float>(next() % 200), y, 1});
        else page.segments.push_back({x, y, x, y + 30.0f + static_cast<float>(next() % 100), 1});
        // Starts at the same x and y as the segment just added.
        page.rects.push_back({x, y, 20.0f + static_cast<float>(next() % 300), 12.0f, 1});
    }
    return page;
}

template <class F>
double best_seconds(int repeats, F&& run) {
    // With zero or negative repeats nothing runs and this start value is returned.
    double best = 1e30;
    for (int r = 0; r < repeats; ++r) {
        const auto start = std::chrono::steady_clock::now();
        run();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    const std::size_t words = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 100000;
    const std::size_t segments = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 50000;
    const int repeats = argc > 3 ? std::atoi(argv[3]) : 3;
    const Page page = make_page(words, segments);
    std::size_t sink = 0;
    auto report = [](const char* name, double seconds) { std::printf("%-28s %9.4f s\n", name, seconds); };
    report("compute_body_font_size", best_seconds(repeats, [&] { sink += compute_body_font_size(page.items).histogram.total; }));
    report("detect_columns", best_seconds(repeats, [&] { sink += detect_columns(page.items, 1, false).size(); }));
    report("detect_column_gutters", best_seconds(repeats, [&] { sink += detect_column_gutters(page.items).size(); }));
    // 72 and 300 bracket the left text column, whose words end by 285.
    report("rects_over_span", best_seconds(repeats, [&] { sink += rects_over_span(page.rects, 1, 72, 300).size(); }));
    report("layout_page_lines", best_seconds(repeats, [&] { sink += layout_page_lines(page.items, {}, {}).size(); }));
    report("detect_line_tables", best_seconds(repeats, [&] { sink += detect_line_tables(page.items, page.segments, 1).size(); }));
    report("detect_struct_tables",
           best_seconds(repeats, [&] { sink += detect_struct_tables(page.items, std::span(&page.table, 1), 1).size(); }));
    std::printf("(%zu words, %zu segments, %zu rectangles; check %zu)\n", page.items.size(), page.segments.size(),
                page.rects.size(), sink);
    return 0;
}
