#pragma once
// The font tables that the content interpreters read for one page or form:
// widths, Differences, BaseFont names, the keys and decoders that shown
// strings are decoded with, and each font's own encoding (the last resort of
// the decoding when no map answers).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "cmap/bcmap_loaders.hpp"
#include "content/page_content.hpp"
#include "fonts/differences.hpp"
#include "fonts/font_decoders.hpp"
#include "fonts/font_resources.hpp"
#include "fonts/font_style.hpp"
#include "fonts/font_widths.hpp"
#include "encodings/standard_encodings.hpp"
#include "reader/reader.hpp"

namespace folioscope {

// A font's own encoding: a one-byte table (base encoding with Differences),
// UTF-16BE (the Unicode CMaps "Uni...-UCS2-..." and "Uni...-UTF16-..."), a
// code-to-Unicode map read with codes of one to four bytes (a ToUnicode
// CMap, or a predefined CMap through its character collection), or a named
// CMap that cannot be decoded.
struct FontEncoding {
    enum class Kind : std::uint8_t { OneByte, Utf16, UnicodeMap, Undecodable };
    Kind kind = Kind::Undecodable;
    EncodingTable table{};                        // OneByte; undefined_code_point drops the byte
    const ToUnicodeMap* map = nullptr;            // UnicodeMap: owned_map, or a decoder's map
    std::shared_ptr<const ToUnicodeMap> owned_map;
};

// The bytes decoded with a font's encoding; none when the encoding cannot
// decode. A one-byte table drops bytes it leaves undefined; a Unicode map
// gives U+FFFD for a code that reaches four bytes without a match and for
// bytes left over at the end.
std::optional<std::string> decode_with_font_encoding(const FontEncoding& encoding, std::string_view bytes);

// Bold and italic as judged from a font's BaseFont name, or from its
// resource name when it has none; monospace from the BaseFont alone.
struct FontStyle {
    bool bold = false;
    bool italic = false;
    bool monospace = false;
};

struct FontTables {
    FontWidthMap widths;
    FontDifferences differences;
    std::unordered_map<std::string, std::string> base_fonts;
    std::unordered_map<std::string, std::uint32_t> decoder_keys;
    std::unordered_map<std::string, FontDecoder> inline_decoders;
    std::unordered_map<std::string, FontEncoding> encodings;
    // The style of each font of the resources, judged once when the tables
    // are made; a name without an entry is judged when it is selected.
    std::unordered_map<std::string, FontStyle> styles;
};

// The entries that the tables hold under one font name, looked up once when
// "Tf" selects the font rather than for every string it shows. The pointers
// point into the tables, which must outlive the selection and stay unchanged.
struct SelectedFont {
    std::string name;
    const FontWidths* widths = nullptr;
    const DifferencesMap* differences = nullptr;
    const std::uint32_t* decoder_key = nullptr;
    const FontDecoder* inline_decoder = nullptr;
    const std::string* base_font = nullptr;
    const FontEncoding* encoding = nullptr;
    FontStyle style;
};

SelectedFont select_font(const FontTables& tables, std::string name);

// The tables of a page or form whose set-up has been read: its tables are
// moved in and each font's encoding is added. Collection maps of Type0 fonts
// come from `cache` when an earlier page or form built them.
FontTables font_tables_of(PageSetup& setup, const Document& document, const FontDecoderTable& table,
                          const BcmapsDir& bcmaps, FontCache& cache);

// The encodings of the fonts, from the other tables.
void add_font_encodings(const Document& document, const FontResources& fonts, const FontDecoderTable& table,
                        const BcmapsDir& bcmaps, FontTables& tables, FontCache& cache);

}  // namespace folioscope
