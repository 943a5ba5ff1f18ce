// Character-map timings: loading each collection's CID-to-Unicode file,
// loading a large predefined CMap, building the Korea1 map, and lookups per
// second of lookup_unicode on a map keyed by the codes of a large CID CMap.
//
//   cmap_bench <bcmap folder> [repeats]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cmap/bcmap_loaders.hpp"

using namespace folioscope;
using Clock = std::chrono::steady_clock;

template <typename Work>
double best_microseconds(int repeats, Work&& work) {
    double best = 1e300;
    for (int i = 0; i < repeats; ++i) {
        const auto start = Clock::now();
        work();
        best = std::min(best, std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    return best;
}

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: cmap_bench <bcmap folder> [repeats]\n");
        return 2;
    }
    const BcmapsDir folder = BcmapFolder{argv[1], {}};
    const int repeats = argc > 2 ? std::atoi(argv[2]) : 200;

    for (const char* ordering : {"CNS1", "GB1", "Japan1", "Korea1"}) {
        std::size_t size = 0;
        const double us = best_microseconds(repeats, [&] { size = map_size(*load_ucs2_bcmap(ordering, folder)); });
        std::printf("load_ucs2_bcmap %-8s %8.1f us  (%zu entries)\n", ordering, us, size);
    }
    std::size_t korea = 0;
    std::printf("korea1_ucs2_map built-in %6.1f us\n",
                best_microseconds(repeats, [&] { korea = korea1_ucs2_map().chars.size(); }));
    std::size_t cids = 0;
    std::printf("load_cid_bcmap UniJIS-UCS2-H %6.1f us\n",
                best_microseconds(repeats, [&] { cids = load_cid_bcmap("UniJIS-UCS2-H", folder)->cids.size(); }));

    // Unicode code -> CID -> text: a ToUnicodeMap keyed by the 9,772 codes of
    // UniJIS-UCS2-H, as a Type0 font with that Encoding gets.
    const auto cid_map = load_cid_bcmap("UniJIS-UCS2-H", folder);
    const auto japan = load_ucs2_bcmap("Japan1", folder);
    ToUnicodeMap by_code;
    by_code.code_width = 2;
    cid_map->cids.for_each([&](std::uint16_t code, std::uint16_t cid) {
        if (const auto text = lookup_unicode(*japan, cid)) by_code.chars.set(code, text->text());
    });
    std::vector<std::uint16_t> codes;
    std::uint32_t state = 12345;
    for (int i = 0; i < 1 << 20; ++i) {
        state = state * 1664525u + 1013904223u;
        codes.push_back(static_cast<std::uint16_t>(state >> 16));
    }
    for (const auto& [label, map] : {std::pair<const char*, const ToUnicodeMap*>{"UniJIS-UCS2-H codes", &by_code},
                                     {"Adobe-Japan1-UCS2 CIDs", &*japan}}) {
        std::size_t bytes = 0;
        const double us = best_microseconds(5, [&] {
            for (const std::uint16_t code : codes) {
                if (const auto text = lookup_unicode(*map, code)) bytes += text->text().size();
            }
        });
        std::printf("lookup_unicode %-24s %8.1f M lookups/s  (%zu bytes)\n", label, codes.size() / us, bytes);
    }
    return korea + cids > 0 ? 0 : 1;
}
