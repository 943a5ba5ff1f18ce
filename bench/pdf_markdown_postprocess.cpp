// Time of the PDF Markdown clean-up on a text read from a file, all switches
// on. Prints bytes, seconds and MB/s of the best of the repeats.
//
//   pdf_markdown_postprocess <file> [repeats]
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "writer/postprocess.hpp"

using Clock = std::chrono::steady_clock;

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <file> [repeats]\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int repeats = argc > 2 ? std::stoi(argv[2]) : 3;
    double best = 1e30;
    std::size_t out_size = 0;
    for (int i = 0; i < repeats; ++i) {
        std::string copy = text;
        auto start = Clock::now();
        std::string out = folioscope::postprocess_markdown(std::move(copy), folioscope::MarkdownOptions{});
        double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        best = seconds < best ? seconds : best;
        out_size = out.size();
    }
    std::printf("%12zu bytes  %8.3f s  %8.1f MB/s  (out %zu bytes)\n", text.size(), best, static_cast<double>(text.size()) / 1e6 / best,
                out_size);
    return 0;
}
