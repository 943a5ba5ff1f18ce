// A page's font tables and operations, gathered once before the page is
// interpreted.
#include <algorithm>

#include "core/limits.hpp"
#include "core/utf8.hpp"
#include "pdf/content/page_content.hpp"

namespace folioscope {
namespace {

// The stream's decoded bytes, or its stored bytes when decoding fails. A
// stream refused for the decode caps gives nothing: its stored bytes are
// compressed data, which would read as damaged content and fail the whole
// document, so the stream is left out like an empty one.
std::optional<std::string> stream_bytes(const Document& document, const Object& stream) {
    auto decoded = document.decoded_stream_data(stream);
    if (decoded) return std::move(*decoded);
    if (decoded.error().kind == ReaderErrorKind::DecodeLimit) return std::nullopt;
    if (auto stored = document.stored_stream_data(stream)) return std::move(*stored);
    return std::nullopt;
}

// Where a font's decoder comes from: a ToUnicode stream it references (the
// stream's object number is the key into the document's decoder table), one
// held in the font dictionary itself (decoded here), or, without any
// ToUnicode entry, the key that the font program or descendant gives. Any
// other ToUnicode value (a name, for example) gives nothing.
void record_decoder_source(const Document& document, const std::string& name, const Object& font,
                           const BcmapsDir& bcmaps, PageSetup& setup) {
    if (!font.has("ToUnicode")) {
        if (auto key = cid_font_key(document, font)) setup.decoder_keys[name] = *key;
        return;
    }
    Object to_unicode = font.get("ToUnicode");
    if (auto reference = to_unicode.reference_id()) {
        setup.decoder_keys[name] = reference->number;
        return;
    }
    if (!to_unicode.is_stream()) return;
    auto bytes = stream_bytes(document, to_unicode);
    if (!bytes) return;
    if (auto decoder = build_font_decoder(*bytes, font, document, bcmaps)) setup.inline_decoders[name] = std::move(*decoder);
}

}  // namespace

void fill_font_tables(const Document& document, FontResources fonts, const BcmapsDir& bcmaps, PageSetup& setup) {
    setup.fonts = std::move(fonts);
    std::stable_sort(setup.fonts.begin(), setup.fonts.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    setup.differences = build_differences_map(document, setup.fonts);
    setup.widths = build_font_width_map(document, setup.fonts);
    for (const auto& [raw_name, font] : setup.fonts) {
        const std::string name = quorvane::utf8_lossy(raw_name);
        if (auto base_font = font.get("BaseFont").as_name()) setup.base_fonts[name] = quorvane::utf8_lossy(*base_font);
        record_decoder_source(document, name, font, bcmaps, setup);
    }
}

std::expected<ContentOperations, quorvane::InspectError> page_operations(const Document& document, const Object& page) {
    std::string content;
    bool first = true;
    for (const ObjectId& id : document.page_content_ids(page)) {
        std::optional<Object> stream = document.object(id);
        if (!stream || !stream->is_stream()) continue;
        std::optional<std::string> bytes = stream_bytes(document, *stream);
        if (!bytes) continue;
        // Stored bytes of streams that failed to decode, repeated by a page,
        // could otherwise grow the content without bound.
        if (content.size() + bytes->size() + 1 > quorvane::limits::pdf_stream_decoded_bytes) continue;
        append_content_stream(content, *bytes, first);
        first = false;
    }
    auto operations = operations_of_content(std::move(content));
    if (!operations) return std::unexpected(quorvane::InspectError::parse(std::move(operations.error().message)));
    return std::move(*operations);
}

std::expected<PageSetup, quorvane::InspectError> prepare_page_content(const Document& document, ObjectId page_id,
                                                                      const BcmapsDir& bcmaps) {
    PageSetup setup;
    std::optional<Object> page = document.object(page_id);
    if (!page) return setup;
    fill_font_tables(document, document.page_fonts(*page), bcmaps, setup);
    auto operations = page_operations(document, *page);
    if (!operations) return std::unexpected(std::move(operations.error()));
    setup.operations = std::move(*operations);
    return setup;
}

}  // namespace folioscope
