// Classification timings: for each PDF given, the best of N runs of checking
// the header, loading the document and classifying it with the analysis
// defaults, and the same for loading alone. Times are the thread's CPU time,
// which a machine shared with other work disturbs less than wall time.
// Prints one line per file:
//   <seconds classify> <seconds load> <pages> <class> <path>
//
//   pdf_classify_bench <repeats> <file.pdf> ...
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "load/classify.hpp"
#include "load/load_document.hpp"
#include "reader/check_pdf_header.hpp"

using namespace folioscope;

namespace {

std::string read_file(const char* path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

double thread_cpu_seconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

template <typename Work>
double best_seconds(int repeats, Work&& work) {
    double best = 1e300;
    for (int i = 0; i < repeats; ++i) {
        const double start = thread_cpu_seconds();
        work();
        best = std::min(best, thread_cpu_seconds() - start);
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: pdf_classify_bench <repeats> <file.pdf> ...\n");
        return 2;
    }
    const int repeats = std::max(1, std::atoi(argv[1]));
    for (int i = 2; i < argc; ++i) {
        const std::string bytes = read_file(argv[i]);
        std::uint32_t pages = 0;
        std::string label = "failed";
        const double classify = best_seconds(repeats, [&] {
            if (!check_pdf_header(bytes)) return;
            auto loaded = load_pdf_document(bytes);
            if (!loaded) return;
            pages = loaded->page_count;
            label = std::string(quorvane::pdf_classification_name(classify_document(loaded->document, {}).classification));
        });
        const double load = best_seconds(repeats, [&] {
            if (check_pdf_header(bytes)) (void)load_pdf_document(bytes);
        });
        std::printf("%.6f %.6f %u %s %s\n", classify, load, pages, label.c_str(), argv[i]);
    }
    return 0;
}
