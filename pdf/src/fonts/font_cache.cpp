#include "fonts/font_cache.hpp"

#include "core/utf8.hpp"
#include "fonts/font_decoders.hpp"
#include "fonts/font_probes.hpp"
#include "fonts/font_resources.hpp"

namespace folioscope {
namespace {

// Where a font's decoder comes from: a ToUnicode stream it references (the
// stream's object number is the key into the document's decoder table), one
// held in the font dictionary itself (decoded by each page), or, without any
// ToUnicode entry, the key that the font program or descendant gives. Any
// other ToUnicode value (a name, for example) gives nothing.
void read_decoder_source(const Document& document, const Object& font, FontFacts& facts) {
    if (!font.has("ToUnicode")) {
        facts.decoder_key = cid_font_key(document, font);
        return;
    }
    const Object to_unicode = font.get("ToUnicode");
    if (auto reference = to_unicode.reference_id()) {
        facts.decoder_key = reference->number;
        return;
    }
    facts.inline_to_unicode = to_unicode.is_stream();
}

// The bytes the facts hold, their tables' storage included. Code widths keep
// one slot per code up to the highest.
std::size_t held_bytes(const FontFacts& facts) {
    std::size_t bytes = sizeof(FontFacts) + sizeof(ObjectId) + 64;  // the entry and its map node
    if (facts.widths) {
        std::size_t slots = 0;
        facts.widths->widths.for_each([&slots](std::uint16_t code, std::uint16_t) { slots = code + std::size_t{1}; });
        bytes += slots * sizeof(std::uint32_t);
    }
    if (facts.base_font) bytes += facts.base_font->capacity();
    return bytes;
}

}  // namespace

FontFacts read_font_facts(const Document& document, std::string_view raw_name, const Object& font) {
    FontFacts facts;
    const FontResources one{{std::string(raw_name), font}};
    if (FontWidthMap widths = build_font_width_map(document, one); !widths.empty())
        facts.widths = std::move(widths.begin()->second);
    FontDifferences differences = build_differences_map(document, one);
    facts.gid_glyph_names = differences.has_gid_glyph_names;
    if (!differences.maps.empty()) facts.differences = differences.maps.begin()->second;
    if (auto base_font = font.get("BaseFont").as_name()) facts.base_font = quorvane::utf8_lossy(*base_font);
    read_decoder_source(document, font, facts);
    return facts;
}

std::shared_ptr<const FontFacts> FontCache::facts(const Document& document, std::string_view raw_name,
                                                  const Object& font, const BcmapsDir& bcmaps) {
    const std::optional<ObjectId> id = font.reference_id();
    if (id) {
        if (auto found = facts_.find(*id); found != facts_.end()) return found->second;
    }
    FontFacts fresh = read_font_facts(document, raw_name, font);
    if (fresh.widths && fresh.widths->is_cid) {
        // Without W every code of a Unicode CMap (two bytes each) has the
        // default width: its CMap would change nothing and is not loaded.
        const auto name = predefined_cmap_name(font);
        if (name && !(fresh.widths->widths.empty() && is_unicode_cmap_name(*name)))
            read_codes_through(*fresh.widths, collections_->predefined_cmap(*name, bcmaps));
    }
    auto read = std::make_shared<const FontFacts>(std::move(fresh));
    if (!id || read->inline_to_unicode) return read;
    const std::size_t bytes = held_bytes(*read);
    if (held_bytes_ + bytes > byte_cap_) return read;
    held_bytes_ += bytes;
    facts_.emplace(*id, read);
    return read;
}

DescriptorFlags FontCache::descriptor_flags(const Object& font) {
    const std::optional<ObjectId> id = font.reference_id();
    if (id) {
        if (auto found = descriptor_flags_.find(*id); found != descriptor_flags_.end()) return found->second;
    }
    const Object descriptor = font.get("FontDescriptor");
    const DescriptorFlags flags{has_symbolic_flag(descriptor), descriptor.get("FontFile2").is_reference()};
    constexpr std::size_t entry_bytes = sizeof(ObjectId) + sizeof(DescriptorFlags) + 64;  // the entry and its node
    if (!id || held_bytes_ + entry_bytes > byte_cap_) return flags;
    held_bytes_ += entry_bytes;
    descriptor_flags_.emplace(*id, flags);
    return flags;
}

std::shared_ptr<const ToUnicodeMap> FontCache::cid_unicode_map(const Document& document, const Object& font,
                                                               const BcmapsDir& bcmaps) {
    std::optional<CidMapKey> key = cid_map_key(font, document);
    if (key) {
        if (auto found = cid_maps_.find(*key); found != cid_maps_.end()) return found->second;
    }
    std::shared_ptr<const ToUnicodeMap> map;
    if (auto built = build_cid_unicode_map(font, document, bcmaps, *collections_))
        map = std::make_shared<const ToUnicodeMap>(std::move(*built));
    if (!key) return map;
    // A key without a map is kept too: finding that out can cost as much.
    const std::size_t bytes =
        sizeof(CidMapKey) + key->cmap_name.size() + key->ordering.size() + 64 + (map ? held_bytes(*map) : 0);
    if (map_bytes_ + bytes > map_byte_cap_) return map;
    map_bytes_ += bytes;
    cid_maps_.emplace(std::move(*key), map);
    return map;
}

}  // namespace folioscope
