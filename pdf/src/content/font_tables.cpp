#include "content/font_tables.hpp"

#include "core/utf8.hpp"
#include "fonts/font_style.hpp"
#include "fonts/font_widths.hpp"
#include "load/text_strings.hpp"

namespace folioscope {
namespace {

// The built-in encoding of a simple font without a usable Encoding name.
StandardEncoding builtin_encoding(std::string_view base_font) {
    if (contains_ascii_lower(base_font, "symbol")) return StandardEncoding::Symbol;
    if (contains_ascii_lower(base_font, "zapfdingbats") || contains_ascii_lower(base_font, "dingbats"))
        return StandardEncoding::ZapfDingbats;
    return StandardEncoding::Standard;
}

// What a code reads as that neither the base encoding nor the Differences
// name. Most fonts drop it; two kinds give it the character text readers
// agree on:
// - a TrueType font embedding its program (FontFile2), not flagged
//   symbolic: its codes reach glyphs through the program's cmap, so a code
//   StandardEncoding leaves undefined reads as its own Latin-1 character,
//   and one the PDF's MacRomanEncoding leaves undefined as Mac OS Roman's;
// - a symbolic Type 1 font over StandardEncoding whose Differences name some
//   glyph by a name no rule resolves: its codes are its glyphs' own, so an
//   unnamed code reads as its own Latin-1 character, as a code so named does.
enum class UnnamedCodes : std::uint8_t { Dropped, OwnLatin1, MacOsRoman };

// The descriptor is read only for the fonts whose reading depends on it,
// once per font and document.
UnnamedCodes unnamed_code_reading(const Object& font, StandardEncoding base, const DifferencesMap* differences,
                                  FontCache& cache) {
    if (base != StandardEncoding::Standard && base != StandardEncoding::MacRoman) return UnnamedCodes::Dropped;
    const Object subtype = font.get("Subtype");
    const bool truetype = subtype.is_name("TrueType");
    const bool type1_naming_by_code = (subtype.is_name("Type1") || subtype.is_name("MMType1")) &&
                                      base == StandardEncoding::Standard && differences != nullptr &&
                                      differences->has_own_codes();
    if (!truetype && !type1_naming_by_code) return UnnamedCodes::Dropped;
    const DescriptorFlags flags = cache.descriptor_flags(font);
    if (truetype) {
        if (flags.symbolic || !flags.truetype_program) return UnnamedCodes::Dropped;
        return base == StandardEncoding::Standard ? UnnamedCodes::OwnLatin1 : UnnamedCodes::MacOsRoman;
    }
    return flags.symbolic ? UnnamedCodes::OwnLatin1 : UnnamedCodes::Dropped;
}

// Gives the codes that neither the base encoding nor the Differences name
// (textless Differences entries keep their silence) the characters `reading`
// says.
void fill_unnamed_codes(UnnamedCodes reading, const DifferencesMap* differences, EncodingTable& table) {
    const auto fill = [&](std::uint8_t code, char32_t character) {
        if (table[code] != undefined_code_point) return;
        if (differences != nullptr && differences->textless(code)) return;
        table[code] = character;
    };
    switch (reading) {
        case UnnamedCodes::Dropped:
            return;
        case UnnamedCodes::OwnLatin1:
            for (unsigned code = 0; code < 256; ++code) {
                const auto byte = static_cast<std::uint8_t>(code);
                if (reads_as_own_latin1(byte)) fill(byte, static_cast<char32_t>(code));
            }
            return;
        case UnnamedCodes::MacOsRoman:
            for (const auto& [code, character] : mac_os_roman_only_characters()) fill(code, character);
            return;
    }
}

// The encoding a simple font's codes are read through before its
// Differences: its Encoding's name or base encoding, else its built-in one.
StandardEncoding base_encoding(const Object& font, std::string_view base_font) {
    StandardEncoding base = builtin_encoding(base_font);
    const Object encoding = font.get("Encoding");
    std::optional<std::string> name = encoding.as_name();
    if (!name && encoding.is_dictionary()) name = encoding.get("BaseEncoding").as_name();
    if (name) {
        if (auto named = standard_encoding_by_name(*name)) base = *named;
    }
    return base;
}

FontEncoding one_byte_encoding(StandardEncoding base, const DifferencesMap* differences, UnnamedCodes unnamed) {
    FontEncoding result;
    result.kind = FontEncoding::Kind::OneByte;
    result.table = standard_encoding_table(base);
    if (differences != nullptr) {
        for (unsigned code = 0; code < 256; ++code) {
            const auto byte = static_cast<std::uint8_t>(code);
            if (auto character = differences->find(byte)) {
                result.table[code] = *character;
            } else if (differences->reads_as_own_code(byte)) {
                result.table[code] = static_cast<char32_t>(code);
            }
        }
    }
    fill_unnamed_codes(unnamed, differences, result.table);
    return result;
}

std::optional<FontEncoding> type0_encoding(const Document& document, const Object& font, const BcmapsDir& bcmaps,
                                           FontCache& cache) {
    const std::optional<std::string> name = font.get("Encoding").as_name();
    FontEncoding result;
    if (name && is_unicode_cmap_name(*name)) {
        result.kind = FontEncoding::Kind::Utf16;
        return result;
    }
    if (name && (*name == "Identity-H" || *name == "Identity-V")) return result;  // undecodable
    if (auto map = cache.cid_unicode_map(document, font, bcmaps)) {
        result.kind = FontEncoding::Kind::UnicodeMap;
        result.owned_map = std::move(map);
        result.map = result.owned_map.get();
    }
    return result;
}

const ToUnicodeMap* tounicode_map(const std::string& name, const FontTables& tables, const FontDecoderTable& table) {
    if (auto found = tables.inline_decoders.find(name); found != tables.inline_decoders.end())
        return &found->second.primary;
    if (auto key = tables.decoder_keys.find(name); key != tables.decoder_keys.end()) {
        if (const FontDecoder* decoder = table.find(key->second)) return &decoder->primary;
    }
    return nullptr;
}

// The style a font name reads as: its BaseFont's, or the resource name's own
// without one.
FontStyle judged_style(const FontTables& tables, const std::string& name) {
    const auto base = tables.base_fonts.find(name);
    const std::string_view style_name = base == tables.base_fonts.end() ? std::string_view(name) : base->second;
    const bool monospace = base != tables.base_fonts.end() && is_monospace_font_name(base->second);
    return FontStyle{is_bold_font_name(style_name), is_italic_font_name(style_name), monospace};
}

template <typename Map>
auto entry_of(const Map& map, const std::string& key) -> decltype(&map.begin()->second) {
    const auto found = map.find(key);
    return found == map.end() ? nullptr : &found->second;
}

// The UTF-8 length of the bytes' characters in a one-byte table, as the
// decoding writes them (one to four bytes each; undefined codes dropped).
std::size_t one_byte_text_length(const FontEncoding& encoding, std::string_view bytes) {
    std::size_t length = 0;
    for (char byte : bytes) {
        const char32_t code = encoding.table[static_cast<unsigned char>(byte)];
        if (code == undefined_code_point) continue;
        length += quorvane::utf8_length(code);
    }
    return length;
}

}  // namespace

SelectedFont select_font(const FontTables& tables, std::string name) {
    SelectedFont font;
    font.widths = entry_of(tables.widths, name);
    font.differences = entry_of(tables.differences.maps, name);
    font.decoder_key = entry_of(tables.decoder_keys, name);
    font.inline_decoder = entry_of(tables.inline_decoders, name);
    font.base_font = entry_of(tables.base_fonts, name);
    font.encoding = entry_of(tables.encodings, name);
    const FontStyle* style = entry_of(tables.styles, name);
    font.style = style != nullptr ? *style : judged_style(tables, name);
    font.name = std::move(name);
    return font;
}

std::optional<std::string> decode_with_font_encoding(const FontEncoding& encoding, std::string_view bytes) {
    std::string out;
    switch (encoding.kind) {
        case FontEncoding::Kind::Undecodable:
            return std::nullopt;
        case FontEncoding::Kind::Utf16:
            return utf16be_to_utf8(bytes);
        case FontEncoding::Kind::OneByte:
            // The text is measured first, then written straight into place.
            out.resize_and_overwrite(one_byte_text_length(encoding, bytes), [&](char* data, std::size_t) {
                std::size_t length = 0;
                for (char byte : bytes) {
                    const char32_t code = encoding.table[static_cast<unsigned char>(byte)];
                    if (code != undefined_code_point) length += quorvane::encode_utf8(code, data + length);
                }
                return length;
            });
            return out;
        case FontEncoding::Kind::UnicodeMap: {
            if (const CidCMap* cmap = codes_split_by(*encoding.map)) {
                for_each_cmap_code(*cmap, bytes, [&](std::uint16_t code, std::size_t length) {
                    const auto text = length <= 2 ? lookup_unicode(*encoding.map, code) : std::nullopt;
                    out += text ? text->text() : std::string_view("\xEF\xBF\xBD");
                });
                return out;
            }
            std::uint32_t code = 0;
            std::size_t length = 0;
            for (char byte : bytes) {
                code = (code << 8) | static_cast<unsigned char>(byte);
                ++length;
                if (code <= 0xFFFF) {
                    if (auto text = lookup_unicode(*encoding.map, static_cast<std::uint16_t>(code))) {
                        out += text->text();
                        code = 0;
                        length = 0;
                        continue;
                    }
                }
                if (length == 4) {
                    out += "\xEF\xBF\xBD";
                    code = 0;
                    length = 0;
                }
            }
            if (length > 0) out += "\xEF\xBF\xBD";
            return out;
        }
    }
    return std::nullopt;
}

void add_font_encodings(const Document& document, const FontResources& fonts, const FontDecoderTable& table,
                        const BcmapsDir& bcmaps, FontTables& tables, FontCache& cache) {
    for (const auto& [raw_name, font] : fonts) {
        if (!font.is_dictionary()) continue;
        const std::string name = quorvane::utf8_lossy(raw_name);
        if (font.get("Subtype").is_name("Type0")) {
            if (const ToUnicodeMap* map = tounicode_map(name, tables, table)) {
                FontEncoding encoding;
                encoding.kind = FontEncoding::Kind::UnicodeMap;
                encoding.map = map;  // the document table and `tables` outlive the encodings
                tables.encodings.insert_or_assign(name, std::move(encoding));
            } else if (auto encoding = type0_encoding(document, font, bcmaps, cache)) {
                tables.encodings.insert_or_assign(name, std::move(*encoding));
            }
            continue;
        }
        const auto base_font = tables.base_fonts.find(name);
        // Wingdings has no standard table: without an Encoding of its own its
        // codes are read as symbol codes by the decoding's last resort.
        if (base_font != tables.base_fonts.end() && !font.has("Encoding") &&
            contains_ascii_lower(base_font->second, "wingdings"))
            continue;
        const auto found = tables.differences.maps.find(name);
        const DifferencesMap* differences = found == tables.differences.maps.end() ? nullptr : &found->second;
        const StandardEncoding base =
            base_encoding(font, base_font == tables.base_fonts.end() ? std::string_view() : base_font->second);
        // A font with a decoder reads its codes through it: the encoding is
        // only its last resort, and the descriptor is left unread.
        const UnnamedCodes unnamed = tounicode_map(name, tables, table) != nullptr
                                         ? UnnamedCodes::Dropped
                                         : unnamed_code_reading(font, base, differences, cache);
        tables.encodings.insert_or_assign(name, one_byte_encoding(base, differences, unnamed));
    }
}

FontTables font_tables_of(PageSetup& setup, const Document& document, const FontDecoderTable& table,
                          const BcmapsDir& bcmaps, FontCache& cache) {
    FontTables tables;
    tables.widths = std::move(setup.widths);
    tables.differences = std::move(setup.differences);
    tables.base_fonts = std::move(setup.base_fonts);
    tables.decoder_keys = std::move(setup.decoder_keys);
    tables.inline_decoders = std::move(setup.inline_decoders);
    add_font_encodings(document, setup.fonts, table, bcmaps, tables, cache);
    for (const auto& [raw_name, font] : setup.fonts) {
        std::string name = quorvane::utf8_lossy(raw_name);
        if (!tables.styles.contains(name)) {
            const FontStyle style = judged_style(tables, name);
            tables.styles.emplace(std::move(name), style);
        }
    }
    return tables;
}

}  // namespace folioscope
