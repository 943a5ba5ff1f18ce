// libFuzzer target: the whole text extraction of a mutated PDF's first
// pages: the document's font decoders, the page interpreter with its forms,
// shown-string decoding, links and form fields, in both extraction modes.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <unordered_set>

#include "content/text_extraction.hpp"
#include "reader/reader.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace folioscope;
    static const BcmapsDir bcmaps = bcmaps_dir();
    auto document = Document::load(std::string(reinterpret_cast<const char*>(data), size));
    if (!document) return 0;
    const FontDecoderTable table = build_document_font_decoders(*document, bcmaps);
    const std::unordered_set<std::uint32_t> pages{1, 2};
    for (bool include_invisible : {false, true}) {
        auto extraction = extract_text_items(*document, table, pages, include_invisible, bcmaps);
        if (!extraction) continue;
        // Content and link items belong to a selected page; form fields
        // without a known page are put on page 1, whatever the page count.
        for (const TextItem& item : extraction->items) {
            if (item.kind == TextItemKind::FormField) continue;
            if (!pages.contains(item.page) || item.page > document->page_count()) std::abort();
        }
    }
    return 0;
}
