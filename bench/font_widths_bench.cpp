// Widths and decoders of the fonts of a document's first page: the time to
// load the document, to build the width map of the page's fonts (repeated),
// and to build the page's decoder table, with the peak memory of the run.
//
//   font_widths_bench <file.pdf> [repeats]
//   font_widths_bench --all-pages <file.pdf>   (the decoder table of every page and its forms)
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "fonts/font_decoders.hpp"
#include "fonts/font_widths.hpp"
#include "reader/reader.hpp"

using namespace folioscope;
using Clock = std::chrono::steady_clock;

namespace {

double milliseconds_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

long peak_rss_mib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024;
}

}  // namespace

// The document's decoder table, filled page by page as the content
// extraction does it: each page's fonts, then the forms of its resources.
int all_pages(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto document = Document::load(std::move(bytes));
  if (!document) return 1;
  const auto start = Clock::now();
  FontDecoderTable table;
  for (const Object& page : document->pages()) {
    build_page_font_decoders(document->page_fonts(page), *document, table, std::nullopt);
    VisitedObjects visited;
    for (const Object& resources : document->page_resource_chain(page)) {
      collect_form_font_decoders(resources, *document, table, visited, std::nullopt);
    }
  }
  std::printf("pages %zu all_pages_ms %.1f decoders %zu peak_rss_mib %ld\n", document->page_count(),
              milliseconds_since(start), table.size(), peak_rss_mib());
  return 0;
}

int main(int argc, char** argv) {
  if (argc == 3 && std::string_view(argv[1]) == "--all-pages") return all_pages(argv[2]);
  if (argc < 2) {
    std::fprintf(stderr, "usage: font_widths_bench <file.pdf> [repeats]\n");
    return 2;
  }
  const int repeats = argc > 2 ? std::atoi(argv[2]) : 3;
  std::ifstream in(argv[1], std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

  auto start = Clock::now();
  auto document = Document::load(std::move(bytes));
  if (!document) {
    std::fprintf(stderr, "load failed: %s\n", document.error().message.c_str());
    return 1;
  }
  const FontResources fonts = document->page_fonts(*document->page(1));
  std::printf("load_ms %.1f\n", milliseconds_since(start));

  // The first build also parses the W array; later ones find it parsed.
  std::size_t codes = 0;
  double first = 0.0;
  double best = 1e300;
  for (int i = 0; i < std::max(repeats, 1); ++i) {
    start = Clock::now();
    const FontWidthMap widths = build_font_width_map(*document, fonts);
    const double elapsed = milliseconds_since(start);
    if (i == 0) first = elapsed;
    best = std::min(best, elapsed);
    codes = 0;
    for (const auto& [name, font] : widths) codes += font.widths.size();
  }
  std::printf("first_widths_ms %.1f best_widths_ms %.1f codes %zu\n", first, best, codes);

  start = Clock::now();
  FontDecoderTable table;
  build_page_font_decoders(fonts, *document, table, std::nullopt);
  std::printf("decoders_ms %.1f decoders %zu\n", milliseconds_since(start), table.size());
  std::printf("peak_rss_mib %ld\n", peak_rss_mib());
  return 0;
}
