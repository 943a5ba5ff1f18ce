#pragma once
// Decoding the strings that text operators show into Unicode text. A fixed
// cascade of readings is tried (font decoders, Differences, byte-order marks,
// UTF-16 and UTF-8 guesses, the font's own encoding, Latin-1); where two maps
// of one font compete, the reading that looks most like real text wins, and
// for fonts with two maps the choice is fixed per page once enough bytes of
// the font have been seen.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "content/content_operations.hpp"
#include "content/font_tables.hpp"
#include "fonts/font_decoders.hpp"

namespace folioscope {

// Which map of a font with two competing maps the page uses.
enum class MapChoice : std::uint8_t { Undecided, First, Second };

struct MapChoiceEntry {
    std::string first_text;   // texts of the first map while undecided
    std::string second_text;  // texts of the second map while undecided
    std::uint64_t byte_count = 0;
    MapChoice choice = MapChoice::Undecided;
};

// The map choices of one page (and the forms painted on it). Fonts with a
// key in the document's decoder table share the entry of that key; a font
// whose decoder is held in its own dictionary has an entry of its own.
struct DecodingCache {
    std::unordered_map<std::uint32_t, MapChoiceEntry> by_key;
    std::unordered_map<const FontDecoder*, MapChoiceEntry> by_decoder;
    // Whether the letter-case guard applies to a map (see the decoding).
    std::unordered_map<const ToUnicodeMap*, bool> letter_guard;
    // Two-byte codes that a map read as nothing, counted as strings are
    // decoded: a string that raises the count may hold blank glyphs.
    std::size_t dropped_codes = 0;
};

// The bytes a choice of map has to see before it is fixed for the page.
inline constexpr std::uint64_t map_choice_bytes = 240;

// The text a shown operand stands for in the named font; none when the
// operand is not a string or the font's decoding rejects it.
std::optional<std::string> decode_shown_string(const Operand& operand, const std::string& font,
                                               const FontTables& tables, const FontDecoderTable& table,
                                               DecodingCache& cache);

// The same for the bytes of a string.
std::optional<std::string> decode_shown_bytes(std::string_view bytes, const std::string& font,
                                              const FontTables& tables, const FontDecoderTable& table,
                                              DecodingCache& cache);

// The same for a font already selected from its tables.
std::optional<std::string> decode_shown_string(const Operand& operand, const SelectedFont& font,
                                               const FontDecoderTable& table, DecodingCache& cache);
std::optional<std::string> decode_shown_bytes(std::string_view bytes, const SelectedFont& font,
                                              const FontDecoderTable& table, DecodingCache& cache);

// The two-byte codes that a font's decoders read as no text at all: no map
// of theirs gives the code a usable text, and none reads codes as the
// characters of their values. The decoding of a string leaves such a code
// out (a blank glyph, a code the maps send nowhere), though its glyph still
// moves the pen. Empty for fonts without decoders and for decoders of
// one-byte codes, whose unmapped bytes read as themselves.
// The font's decoders are looked up at the first question, not before: most
// strings never ask.
class TextlessCodes {
public:
    TextlessCodes(const SelectedFont& font, const FontDecoderTable& table) : font_(&font), table_(&table) {}
    bool empty() const;
    bool contains(std::uint16_t code) const;

private:
    void find_decoders() const;

    const SelectedFont* font_;
    const FontDecoderTable* table_;
    mutable bool found_ = false;
    mutable const FontDecoder* decoders_[2] = {nullptr, nullptr};
    mutable std::size_t count_ = 0;
};

// A rough measure of how much a text looks like prose: letters, spaces,
// digits and common English words count for it, controls, U+FFFD and other
// characters against it.
std::int32_t plausibility_score(std::string_view text);

// The codes of a string read through one map: split by the codespace of
// the predefined CMap the map reads codes through, else one byte per code
// or big-endian byte pairs. More than half of the codes unmapped gives the
// empty text.
std::string decode_via_codespace(const ToUnicodeMap& map, std::string_view bytes);
// The same, adding to `dropped` the two-byte codes it read as nothing.
std::string decode_via_codespace(const ToUnicodeMap& map, std::string_view bytes, std::size_t& dropped);

// Symbol, Wingdings and ZapfDingbats fonts: each byte from 0x20 on becomes
// U+F000 + byte (the final pass of the decoding maps them back); none for
// other fonts or an empty result.
std::optional<std::string> decode_symbol_font_bytes(std::string_view bytes, std::optional<std::string_view> base_font);

// Each byte as the character of the same code.
std::string decode_latin1(std::string_view bytes);

// Private-use characters U+F020..U+F0FF back to U+0020..U+00FF, with the
// bullets U+F0A1, U+F0A7, U+F0B7 as U+2022 and U+F0FC as U+2713, in place
// (text without them, nearly all, is left as it is).
void map_symbol_private_use(std::string& text);

}  // namespace folioscope
