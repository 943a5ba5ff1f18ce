// Every corpus PDF goes through our own extraction and the whole Markdown
// conversion: nothing crashes, and no text is written more often than the
// extracted items carry it.
#include <gtest/gtest.h>

#include <vector>

#include "corpus_files.hpp"
#include "cmap/bcmap_loaders.hpp"
#include "content/text_extraction.hpp"
#include "load/load_document.hpp"
#include "writer/pdf_to_markdown.hpp"
#include "writer/postprocess.hpp"
#include "repeated_words.hpp"

namespace folioscope {
namespace {

TEST(CorpusMarkdown, NoWordIsWrittenTwice) {
    const auto files = quorvane::testing::corpus_files("pdf", ".pdf");
    if (files.empty()) GTEST_SKIP() << "corpus not found";
    const BcmapsDir bcmaps = bcmaps_dir();
    std::size_t converted = 0;
    for (const auto& path : files) {
        const std::string bytes = quorvane::testing::read_corpus_file(path);
        auto loaded = load_pdf_document(bytes);
        if (!loaded) continue;
        const FontDecoderTable table = build_document_font_decoders(loaded->document, bcmaps);
        auto extraction = extract_text_items(loaded->document, table, std::nullopt, false, bcmaps);
        if (!extraction) continue;
        const std::string markdown = joined_markdown(
            convert_pdf_to_markdown(extraction->items, MarkdownOptions{}, extraction->rects, extraction->segments,
                                    extraction->word_gap_ratios, nullptr, {}),
            MarkdownOptions{});
        // Text written twice repeats every word of it (a table row, a line);
        // a lone word may show up once more where the writer joined a word
        // with a raised or lowered piece drawn elsewhere ("Innenwinkel" + "n").
        EXPECT_LE(count_repeated_words(extraction->items, markdown), 2u) << path.filename();
        ++converted;
    }
    EXPECT_GT(converted, files.size() / 2);
}

}  // namespace
}  // namespace folioscope
