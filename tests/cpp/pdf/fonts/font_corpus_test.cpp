// The font operations over the real documents of the shared corpus: for every
// page of every PDF that loads, the widths, the Differences and the page's
// and its forms' decoders are built without failure, and the documents with
// fonts get decoders.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "corpus_files.hpp"
#include "pdf_support/font_fixtures.hpp"
#include "fonts/differences.hpp"
#include "fonts/font_decoders.hpp"
#include "fonts/font_widths.hpp"
#include "load/load_document.hpp"

namespace folioscope {
namespace {

struct DocumentFonts {
  std::size_t pages = 0;
  std::size_t fonts_with_widths = 0;
  std::size_t decoders = 0;
};

DocumentFonts build_all_pages(const Document& document, const BcmapsDir& bcmaps) {
  DocumentFonts result;
  FontDecoderTable table;
  for (const Object& page : document.pages()) {
    ++result.pages;
    const FontResources fonts = document.page_fonts(page);
    result.fonts_with_widths += build_font_width_map(document, fonts).size();
    build_differences_map(document, fonts);
    build_page_font_decoders(fonts, document, table, bcmaps);
    VisitedObjects visited;
    for (const Object& resources : document.page_resource_chain(page)) {
      collect_form_font_decoders(resources, document, table, visited, bcmaps);
    }
  }
  result.decoders = table.size();
  return result;
}

TEST(FontCorpus, EveryPageOfEveryDocumentBuildsItsFonts) {
  const auto files = quorvane::testing::corpus_files("pdf", ".pdf");
  if (files.empty()) GTEST_SKIP() << "no corpus";
  const BcmapsDir bcmaps = testing::source_bcmaps();
  std::size_t documents_with_decoders = 0;
  for (const auto& path : files) {
    SCOPED_TRACE(path.filename().string());
    auto bytes = std::make_shared<const std::string>(quorvane::testing::read_corpus_file(path));
    auto document = load_with_password_retry(bytes);
    if (!document) continue;  // files that do not load are the loader's concern
    const DocumentFonts fonts = build_all_pages(*document, bcmaps);
    EXPECT_EQ(fonts.pages, document->page_count());
    if (fonts.decoders > 0) ++documents_with_decoders;
    if (path.filename().string().starts_with("cjk-")) {
      EXPECT_GT(fonts.fonts_with_widths, 0u);
    }
    if (std::getenv("QV_FONT_CORPUS_REPORT")) {
      std::printf("%-45s pages %5zu  widths %6zu  decoders %4zu\n", path.filename().c_str(), fonts.pages,
                  fonts.fonts_with_widths, fonts.decoders);
    }
  }
  EXPECT_GT(documents_with_decoders, files.size() / 2);
}

}  // namespace
}  // namespace folioscope
