#pragma once
// The entry of content extraction: the document's font decoders, built once,
// and the positioned text, rectangles and segments of the selected pages,
// with link annotations and form-field values. Pages share nothing mutable
// but the font and form caches of one call, so a caller may split pages over
// threads, each with its own (reopened) document.
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <unordered_set>
#include <vector>

#include "core/errors.hpp"
#include "cmap/bcmap_loaders.hpp"
#include "fonts/font_cache.hpp"
#include "content/form_xobjects.hpp"
#include "content/page_records.hpp"
#include "fonts/font_decoders.hpp"
#include "reader/reader.hpp"

namespace folioscope {

// The decoders of every font that any page, or any form reached from a page,
// uses; each font's maps are parsed once per document.
FontDecoderTable build_document_font_decoders(const Document& document, const BcmapsDir& bcmaps);

// Interprets the selected pages (all when `pages` is absent) in ascending
// order. `include_invisible` keeps text drawn in rendering mode 3. A page
// whose content is damaged keeps what could be read of it and is listed as
// damaged; the call fails, with the first damaged page's fault, only when no
// selected page could be read (every one damaged and giving nothing).
std::expected<PageExtraction, quorvane::InspectError> extract_text_items(
    const Document& document, const FontDecoderTable& table, const std::optional<std::unordered_set<std::uint32_t>>& pages,
    bool include_invisible, const BcmapsDir& bcmaps);

// What runs over one document share: the fonts' facts and collection maps,
// and the set-ups of the forms. Neither depends on the pages selected or on
// `include_invisible`.
struct ExtractionCaches {
    ExtractionCaches() = default;
    // Fonts that share the collection maps of the document's decoder table.
    explicit ExtractionCaches(const FontDecoderTable& table)
        : fonts(quorvane::limits::pdf_document_font_cache_bytes, quorvane::limits::pdf_document_cid_map_cache_bytes,
                table.shared_collections()) {}

    FontCache fonts;
    FormCache forms;
};

// The same with caches of the caller's, so that a second run over the same
// document (the pass that keeps invisible text) reuses the fonts and forms
// that the first one read. Caches, table and document belong to one thread.
std::expected<PageExtraction, quorvane::InspectError> extract_text_items(
    const Document& document, const FontDecoderTable& table, const std::optional<std::unordered_set<std::uint32_t>>& pages,
    bool include_invisible, const BcmapsDir& bcmaps, ExtractionCaches& caches);

// The typical gap between neighbouring items as a multiple of the font
// size: 0.1 when it cannot be measured, otherwise 0.5 to 2.0.
float adaptive_word_gap(std::span<const TextItem> items);

// Letter-spaced words ("H e l l o") on one page's items are closed up; the
// page's word-gap ratio is returned when the page calls for one (above 0.1).
std::optional<float> repair_letter_spacing(std::vector<TextItem>& items);

}  // namespace folioscope
