#pragma once
// Whole-document text extraction for tests, and a one-line description of
// each item (page, text, position, width) to compare two extractions by.
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include <gtest/gtest.h>

#include "content/text_extraction.hpp"

namespace folioscope::testing {

inline std::vector<std::string> describe(const std::vector<TextItem>& items) {
    std::vector<std::string> out;
    for (const TextItem& item : items)
        out.push_back(std::to_string(item.page) + ":" + item.text + "@" + std::to_string(item.x) + "," +
                      std::to_string(item.y) + "/" + std::to_string(item.width));
    return out;
}

// The text items of the given pages (every page when none), with the
// document's own font decoders; a failed extraction fails the test.
inline std::vector<TextItem> extract(const Document& document,
                                     std::optional<std::unordered_set<std::uint32_t>> pages) {
    const FontDecoderTable table = build_document_font_decoders(document, std::nullopt);
    auto extraction = extract_text_items(document, table, pages, false, std::nullopt);
    EXPECT_TRUE(extraction);
    return extraction ? std::move(extraction->items) : std::vector<TextItem>{};
}

}  // namespace folioscope::testing
