// Throughput of the content tokenizer over decoded page contents, and of the
// classification's operator scan over the same bytes, beside a loop that
// makes one comparison per byte (the floor of any byte scanner). Times are
// CPU time of the benchmark's thread, the best of the repeats.
//
//   pdf_content_bench <folder of .content files> [repeats]
//
// With 0 repeats every page is scanned and tokenized once and nothing is
// timed: the run to count instructions of under callgrind
// (bench/pdf_content.py --callgrind).
#include <algorithm>
#include <ctime>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "content/content_operations.hpp"
#include "content/page_content.hpp"
#include "load/page_stats.hpp"

using folioscope::operations_of_content;

namespace {

// The thread's CPU time: on a shared machine it moves less with the load than
// the wall clock does.
double cpu_seconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}
double seconds_since(double start) { return cpu_seconds() - start; }

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The classification's operator scan of one page; the operator count, so the
// work is not thrown away.
std::size_t scan_operators(const std::string& content) {
    folioscope::CharacterSet chars;
    folioscope::FontNameSet font_names;
    const auto counts = folioscope::scan_content_operators(content, chars, font_names);
    return counts.text_ops + counts.path_ops + counts.font_ops + chars.count();
}

// One comparison per byte, kept from being vectorised away by the volatile sink.
std::size_t count_newlines(const std::string& text) {
    std::size_t count = 0;
    for (char c : text)
        if (c == '\n') ++count;
    return count;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: pdf_content_bench <folder> [repeats]\n");
        return 2;
    }
    int repeats = argc > 2 ? std::atoi(argv[2]) : 5;
    std::vector<std::pair<std::string, std::string>> pages;
    std::size_t total_bytes = 0;
    for (const auto& entry : std::filesystem::directory_iterator(argv[1])) {
        if (!entry.is_regular_file()) continue;
        pages.emplace_back(entry.path().filename().string(), read_file(entry.path()));
        total_bytes += pages.back().second.size();
    }
    std::sort(pages.begin(), pages.end());

    if (repeats == 0) {
        std::size_t operations = 0;
        std::size_t scanned = 0;
        for (auto& page : pages) {
            scanned += scan_operators(page.second);
            operations += folioscope::tokenize_content(std::move(page.second)).operations().size();
        }
        std::printf("pages %zu, decoded content %zu bytes, operations %zu, scan total %zu\n", pages.size(), total_bytes,
                    operations, scanned);
        return 0;
    }

    std::size_t over_limit = 0, operations = 0;
    for (const auto& page : pages) {
        const auto result = operations_of_content(page.second);
        over_limit += result.over_operation_limit() ? 1 : 0;
        operations += result.operations().size();
    }

    double best_tokenize = 1e30, best_strip_tokenize = 1e30, best_scan = 1e30, best_loop = 1e30;
    volatile std::size_t sink = 0;
    for (int r = 0; r < repeats; ++r) {
        // The tokenizer owns its input: the copies are made before the clock starts.
        std::vector<std::string> inputs;
        for (const auto& page : pages) inputs.push_back(page.second);
        double start = cpu_seconds();
        for (std::string& input : inputs) {
            sink = sink + folioscope::tokenize_content(std::move(input)).operations().size();
        }
        best_tokenize = std::min(best_tokenize, seconds_since(start));
        inputs.clear();
        for (const auto& page : pages) inputs.push_back(page.second);
        start = cpu_seconds();
        for (std::string& input : inputs) {
            sink = sink + folioscope::operations_of_content(std::move(input)).operations().size();
        }
        best_strip_tokenize = std::min(best_strip_tokenize, seconds_since(start));
        start = cpu_seconds();
        for (const auto& page : pages) sink = sink + scan_operators(page.second);
        best_scan = std::min(best_scan, seconds_since(start));
        start = cpu_seconds();
        for (const auto& page : pages) sink = sink + count_newlines(page.second);
        best_loop = std::min(best_loop, seconds_since(start));
    }
    double megabytes = static_cast<double>(total_bytes) / 1e6;
    std::printf("pages %zu, decoded content %.1f MB, operations %zu, over the limit %zu\n", pages.size(), megabytes,
                operations, over_limit);
    std::printf("%-40s %10.1f MB/s\n", "tokenize_content", megabytes / best_tokenize);
    std::printf("%-40s %10.1f MB/s\n", "strip comments (when any) + tokenize", megabytes / best_strip_tokenize);
    std::printf("%-40s %10.1f MB/s\n", "classification operator scan", megabytes / best_scan);
    std::printf("%-40s %10.1f MB/s\n", "one-compare-per-byte loop", megabytes / best_loop);
    std::printf("tokenizer / loop time ratio %.1fx\n", best_tokenize / best_loop);
    return 0;
}
