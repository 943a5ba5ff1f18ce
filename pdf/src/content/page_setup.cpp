// A page's font tables and operations, gathered once before the page is
// interpreted.
#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "core/limits.hpp"
#include "core/utf8.hpp"
#include "content/page_content.hpp"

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

// The decoder of a font that holds its ToUnicode stream itself, decoded
// here; none when the stream cannot be read or gives no map.
std::optional<FontDecoder> inline_decoder(const Document& document, const Object& font, const BcmapsDir& bcmaps,
                                          CollectionMaps& collections) {
    auto bytes = stream_bytes(document, font.get("ToUnicode"));
    if (!bytes) return std::nullopt;
    return build_font_decoder(*bytes, font, document, bcmaps, collections);
}

// Files one font's facts under the page's name for it. Names that decode to
// the same text keep, table by table, the later font that has an entry.
void add_font_facts(const std::string& name, const FontFacts& facts, PageSetup& setup) {
    if (facts.widths) setup.widths.insert_or_assign(name, *facts.widths);
    if (facts.gid_glyph_names) setup.differences.has_gid_glyph_names = true;
    if (facts.differences) setup.differences.maps.insert_or_assign(name, *facts.differences);
    if (facts.base_font) setup.base_fonts[name] = *facts.base_font;
    if (facts.decoder_key) setup.decoder_keys[name] = *facts.decoder_key;
}

// How deep the page tree is climbed for an inherited attribute.
constexpr int inherited_attribute_depth = 32;

// The page's own value of `key`, else the nearest ancestor's.
Object inherited_attribute(const Object& page, std::string_view key) {
    Object node = page;
    for (int depth = 0; depth < inherited_attribute_depth && node.is_dictionary(); ++depth) {
        if (node.has(key)) return node.get(key);
        node = node.get("Parent");
    }
    return {};
}

// Quarter turns clockwise, 0 to 3, of a /Rotate value; a value that is not a
// multiple of 90 leaves the page unrotated.
int quarter_turns(const Object& rotate) {
    const auto degrees = rotate.as_integer();
    if (!degrees || *degrees % 90 != 0) return 0;
    return static_cast<int>(((*degrees / 90) % 4 + 4) % 4);
}

struct Box {
    float left = 0.0F, bottom = 0.0F, right = 612.0F, top = 792.0F;
};

// A box attribute as left, bottom, right, top (corners in either order);
// none when it is missing or malformed.
std::optional<Box> box_attribute(const Object& page, std::string_view key) {
    const Object box = inherited_attribute(page, key);
    if (!box.is_array() || box.size() != 4) return std::nullopt;
    float values[4];
    for (std::size_t i = 0; i < 4; ++i) {
        const auto value = box.at(i).as_number();
        if (!value || !std::isfinite(*value)) return std::nullopt;
        values[i] = static_cast<float>(*value);
    }
    return Box{std::min(values[0], values[2]), std::min(values[1], values[3]), std::max(values[0], values[2]),
               std::max(values[1], values[3])};
}

// The MediaBox; Letter when it is missing or malformed.
Box media_box(const Object& page) { return box_attribute(page, "MediaBox").value_or(Box{}); }

// The CropBox cut to the MediaBox; the MediaBox when nothing is left.
Box visible_box(const Object& page) {
    const Box media = media_box(page);
    const auto crop = box_attribute(page, "CropBox");
    if (!crop) return media;
    const Box cut{std::max(media.left, crop->left), std::max(media.bottom, crop->bottom),
                  std::min(media.right, crop->right), std::min(media.top, crop->top)};
    return cut.left < cut.right && cut.bottom < cut.top ? cut : media;
}

}  // namespace

Matrix page_display_transform(const Object& page) {
    const int turns = quarter_turns(inherited_attribute(page, "Rotate"));
    if (turns == 0) return {};
    const Box box = media_box(page);
    switch (turns) {
        case 1: return Matrix{0.0F, -1.0F, 1.0F, 0.0F, -box.bottom, box.right};       // x' = y - bottom, y' = right - x
        case 2: return Matrix{-1.0F, 0.0F, 0.0F, -1.0F, box.right, box.top};          // x' = right - x, y' = top - y
        default: return Matrix{0.0F, 1.0F, -1.0F, 0.0F, box.top, -box.left};           // x' = top - y, y' = x - left
    }
}

PageBox page_display_box(const Object& page) {
    const Box box = visible_box(page);
    const Matrix turn = page_display_transform(page);
    const Point a = transform_point(turn, box.left, box.bottom);
    const Point b = transform_point(turn, box.right, box.top);
    return PageBox{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

void fill_font_tables(const Document& document, FontResources fonts, const BcmapsDir& bcmaps, PageSetup& setup,
                      FontCache& cache) {
    setup.fonts = std::move(fonts);
    std::stable_sort(setup.fonts.begin(), setup.fonts.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [raw_name, font] : setup.fonts) {
        const std::string name = quorvane::utf8_lossy(raw_name);
        const std::shared_ptr<const FontFacts> facts = cache.facts(document, raw_name, font, bcmaps);
        add_font_facts(name, *facts, setup);
        if (!facts->inline_to_unicode) continue;
        if (auto decoder = inline_decoder(document, font, bcmaps, cache.collections())) setup.inline_decoders[name] = std::move(*decoder);
    }
}

void fill_font_tables(const Document& document, FontResources fonts, const BcmapsDir& bcmaps, PageSetup& setup) {
    FontCache uncached(0);
    fill_font_tables(document, std::move(fonts), bcmaps, setup, uncached);
}

ContentOperations page_operations(const Document& document, const Object& page) {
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
        if (first) {
            content = std::move(*bytes);  // the one stream of most pages is not copied
        } else {
            append_content_stream(content, *bytes, first);
        }
        first = false;
    }
    return operations_of_content(std::move(content));
}

std::expected<PageSetup, quorvane::InspectError> prepare_page_content(const Document& document, ObjectId page_id,
                                                                      const BcmapsDir& bcmaps, FontCache& cache,
                                                                      const FontResources* page_fonts) {
    PageSetup setup;
    std::optional<Object> page = document.object(page_id);
    if (!page) return setup;
    fill_font_tables(document, page_fonts != nullptr ? *page_fonts : document.page_fonts(*page), bcmaps, setup, cache);
    setup.operations = page_operations(document, *page);
    setup.display_transform = page_display_transform(*page);
    return setup;
}

std::expected<PageSetup, quorvane::InspectError> prepare_page_content(const Document& document, ObjectId page_id,
                                                                      const BcmapsDir& bcmaps) {
    FontCache uncached(0);
    return prepare_page_content(document, page_id, bcmaps, uncached);
}

}  // namespace folioscope
