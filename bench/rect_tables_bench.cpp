// The rectangle table detector on one synthetic page with many rectangles:
// grouping, the table cascade and the area search, timed, with the peak
// resident memory of the process.
//
//   rect_tables_bench <layout> <rectangles> [repeats]
//   layouts: map (a lattice of touching squares), chart (touching bars),
//            scatter (random boxes on a page), pile (all on one spot),
//            mesh (crossing strips: every horizontal touches every vertical)
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "tables/cluster_touching_rects.hpp"
#include "tables/detect_rect_tables.hpp"

using namespace folioscope;
using Clock = std::chrono::steady_clock;

namespace {

// Makes n rectangles in the chosen layout and a fixed set of words, then times the grouping alone
// and the table detection, keeping the best of the repeats. Grouping gets boxes normalised before
// the clock starts, while detection gets the raw rectangles. The printed counts come from the last
// repeat, and the memory peak covers the whole process, inputs included. n must not be negative,
// since the cast for reserve would turn it into a huge size.
std::vector<PageRect> make_rects(const std::string& layout, int n) {
    std::vector<PageRect> rects;
    rects.reserve(static_cast<std::size_t>(n));
    std::mt19937 rng(42);
    if (layout == "map") {
        // Finds the smallest square side that holds n: 1,000 rectangles give 32, as 31 * 31 is
        // only 961.
        int side = 1;
        while (side * side < n) ++side;
        for (int i = 0; i < n; ++i) {
            rects.push_back({static_cast<float>(i % side) * 9.0f, static_cast<float>(i / side) * 9.0f, 6.0f, 6.0f, 1});
        }
    } else if (layout == "chart") {
        std::uniform_real_distribution<float> height(5.0f, 300.0f);
        for (int i = 0; i < n; ++i) {
            // Rows are 320 apart and bars at most 300 high, so rows stay separate; bar 1,500
            // stands at x 4000, y 320.
            rects.push_back({static_cast<float>(i % 1000) * 8.0f, static_cast<float>(i / 1000) * 320.0f, 6.0f,
                             height(rng), 1});
        }
    } else if (layout == "scatter") {
        std::uniform_real_distribution<float> x(0.0f, 600.0f);
        std::uniform_real_distribution<float> y(0.0f, 800.0f);
        std::uniform_real_distribution<float> size(5.0f, 12.0f);
        // Braces evaluate left to right, so the draws go to x, y, width and height in that order.
        for (int i = 0; i < n; ++i) rects.push_back({x(rng), y(rng), size(rng), size(rng), 1});
    } else if (layout == "pile") {
        for (int i = 0; i < n; ++i) rects.push_back({100.0f, 100.0f, 20.0f, 10.0f, 1});
    } else if (layout == "mesh") {
        for (int i = 0; i < n / 2; ++i) rects.push_back({0.0f, static_cast<float>(i) * 10.0f, 1e6f, 5.0f, 1});
        // Subtracting n / 2 keeps the total at n when n is odd: 5 gives 2 horizontals and 3
        // verticals. Each horizontal crosses each vertical while offsets stay under 1e6, so up to
        // 100,000 strips each way.
        for (int i = 0; i < n - n / 2; ++i) rects.push_back({static_cast<float>(i) * 10.0f, 0.0f, 5.0f, 1e6f, 1});
    } else {
        std::fprintf(stderr, "unknown layout %s\n", layout.c_str());
        std::exit(2);
    }
    return rects;
}

// Lays words out 40 to a row: 2,000 words make 50 rows, reaching x 597, with the last row at y
// 588.
std::vector<TextItem> make_items(int n) {
    std::vector<TextItem> items;
    for (int i = 0; i < n; ++i) {
        TextItem item;
        item.text = "w" + std::to_string(i);
        item.x = static_cast<float>(i % 40) * 15.0f;
        item.y = static_cast<float>(i / 40) * 12.0f;
        item.width = 12.0f;
        item.font_size = 10.0f;
        item.height = 10.0f;
        item.page = 1;
        items.push_back(std::move(item));
    }
    return items;
}

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: rect_tables_bench <layout> <rectangles> [repeats]\n");
        return 2;
    }
    std::string layout = argv[1];
    int n = std::atoi(argv[2]);
    int repeats = argc > 3 ? std::atoi(argv[3]) : 3;
    auto rects = make_rects(layout, n);
    auto items = make_items(2000);
    std::vector<RectBox> boxes;
    for (const auto& r : rects) boxes.push_back(normalise_rect(r));
    double best_cluster = 1e9;
    double best_detect = 1e9;
    std::size_t groups = 0;
    std::size_t tables = 0;
    std::size_t areas = 0;
    for (int r = 0; r < repeats; ++r) {
        auto start = Clock::now();
        // The temporary result is destroyed before the clock stops, so freeing the groups is part
        // of the time.
        groups = cluster_touching_rects(boxes, 6).size();
        best_cluster = std::min(best_cluster, seconds_since(start));
        start = Clock::now();
        auto result = detect_rect_tables(items, rects, 1);
        best_detect = std::min(best_detect, seconds_since(start));
        tables = result.tables.size();
        areas = result.areas.size();
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%-8s %8d rects  cluster %7.3f s (%zu groups)  detect_rect_tables %7.3f s (%zu tables, %zu areas)  "
                "peak %.1f MiB\n",
                layout.c_str(), n, best_cluster, groups, best_detect, tables, areas,
                static_cast<double>(usage.ru_maxrss) / 1024.0);
    return 0;
}
