/*
 * Turns the bytes of a shown string into UTF-8 by trying readings in a fixed order until one
 * yields a value. decode_shown_bytes asks the inline decoder, then the one the font's key finds in
 * the table, then decode_without_decoder, and finally rewrites private-use symbol characters. An
 * absent optional means that the next reading is tried, while an empty string is an accepted
 * answer. DecodingCache carries map choices, guard answers and the dropped-code count from string
 * to string, so earlier strings can affect how later ones read.
 */
#include "content/shown_strings.hpp"

#include <array>

#include "core/utf8.hpp"
#include "text/char_counts.hpp"
#include "load/text_strings.hpp"

namespace folioscope {
namespace {

using quorvane::append_utf8;
using quorvane::decode_utf8;

// Asked for every code of every string: kept inline in the decoding loops.
[[gnu::always_inline]] inline bool usable_mapping(std::string_view text) {
    // Most mappings are one or two bytes: too short for U+FFFD's three, they
    // are only looked through for a zero byte, without a library search.
    if (text.size() < 3) {
        for (char c : text) {
            if (c == '\0') return false;
        }
        // An empty text passes as well: such a code counts as mapped and appends nothing.
        return true;
    }
    return text.find('\0') == std::string_view::npos && text.find("\xEF\xBF\xBD") == std::string_view::npos;
}

// An upper-case ASCII letter code mapped to a single other lower-case ASCII
// letter is a broken map (subset fonts that shift their codes).
bool passes_letter_case_guard(std::uint16_t code, std::string_view text) {
    if (code < 'A' || code > 'Z') return true;
    if (text.size() != 1 || text[0] < 'a' || text[0] > 'z') return true;
    // For code 'B', 0x42 - 0x41 + 0x61 gives 'b', so a map to "b" is kept as plain lower-casing
    // while one to "q" is refused.
    return text[0] == static_cast<char>(code - 'A' + 'a');
}

// Appends the text of the code when the map has a usable one; tells whether
// it did.
bool append_usable(const ToUnicodeMap& map, std::uint16_t code, bool guard, std::string& out) {
    // Every refusal comes before the append, so on false `out` is unchanged and the caller can try
    // another source for the same code.
    const auto mapped = lookup_unicode(map, code);
    if (!mapped) return false;
    const std::string_view text = mapped->text();
    if (!usable_mapping(text)) return false;
    if (guard && !passes_letter_case_guard(code, text)) return false;
    out += text;
    return true;
}

// The letter-case guard is meant for maps whose letter codes are ASCII (a
// code mostly maps to its own letter), where a capital mapped to another
// lower-case letter betrays a broken entry. Subset fonts that number their
// glyphs in order of use map letter codes to arbitrary letters, correctly:
// the guard would corrupt every such text, so it is off for them.
bool letter_guard_applies(const ToUnicodeMap& map, DecodingCache& cache) {
    // Answers are stored under the map's address. The cache must not outlive its maps, or a new
    // map at a reused address would inherit an old answer.
    if (auto found = cache.letter_guard.find(&map); found != cache.letter_guard.end()) return found->second;
    std::size_t mapped = 0;
    std::size_t own = 0;
    for (char16_t code = 'A'; code <= 'z'; ++code) {
        if (code > 'Z' && code < 'a') continue;
        auto text = lookup_unicode(map, code);
        if (!text || text->text().size() != 1) continue;
        const char letter = text->text()[0];
        if (!((letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z'))) continue;
        ++mapped;
        own += letter == static_cast<char>(code) ? 1 : 0;
    }
    // At least half of the letter codes must map to themselves: 5 of 10 turns the guard on, 4 of
    // 10 leaves it off. A map without single-letter entries gives 0 >= 0, so the guard is on.
    const bool applies = 2 * own >= mapped;
    cache.letter_guard.emplace(&map, applies);
    return applies;
}

// Appends the text of one byte: through the maps, else Differences, else the
// byte itself unless it is a control.
void append_byte_via_map(const FontDecoder& decoder, const DifferencesMap* differences, unsigned char byte,
                         bool guard_primary, bool guard_third, std::string& out) {
    if (append_usable(decoder.primary, byte, guard_primary, out)) return;
    if (decoder.third && append_usable(*decoder.third, byte, guard_third, out)) return;
    if (differences != nullptr) {
        if (differences->append_text(byte, out)) return;
        // A known entry without text, such as an accent, stops here; otherwise the raw byte would
        // be written as a character below.
        if (differences->textless(byte)) return;
    }
    if (byte >= 0x20) append_utf8(out, byte);
}

// Turns an empty reading into no value, which makes decode_shown_bytes go on to its next source.
std::optional<std::string> non_empty(std::string text) {
    if (text.empty()) return std::nullopt;
    return text;
}

// The reading of a font with two competing maps, fixed per page once enough
// bytes have been seen.
std::string choose_between_maps(const std::string& r1, const std::string& r2, std::size_t n, MapChoiceEntry& entry) {
    // A fixed choice is not reversed for a single string: if the chosen map reads it as nothing,
    // the empty text is returned at the end even when the other map has a reading.
    if (entry.choice != MapChoice::Undecided) {
        const std::string& chosen = entry.choice == MapChoice::First ? r1 : r2;
        if (!chosen.empty()) return chosen;
    }
    // Unsigned addition wraps, so a sum smaller than its operand means overflow; the count then
    // stays at its maximum instead of falling back below the threshold.
    entry.byte_count = entry.byte_count + n < entry.byte_count ? UINT64_MAX : entry.byte_count + n;
    if (entry.choice == MapChoice::Undecided) {
        entry.first_text += r1;
        entry.second_text += r2;
        if (entry.byte_count < map_choice_bytes) {
            // Until the threshold is reached each string is judged alone, and the second map must
            // lead by more than 3 points: 13 against 10 keeps the first, 14 takes the second. An
            // empty first reading gives way at once.
            const bool second = r1.empty() || (!r2.empty() && plausibility_score(r2) > plausibility_score(r1) + 3);
            return second ? r2 : r1;
        }
        // The lasting choice scores all the text gathered so far, with a wider margin of 5. After
        // strings of 100, 100 and 40 bytes the third call reaches 240 and decides, and its own
        // string already follows the choice. Strings returned earlier are not read again.
        entry.choice = plausibility_score(entry.second_text) > plausibility_score(entry.first_text) + 5
                           ? MapChoice::Second
                           : MapChoice::First;
        entry.first_text.clear();
        entry.first_text.shrink_to_fit();
        entry.second_text.clear();
        entry.second_text.shrink_to_fit();
    }
    return entry.choice == MapChoice::First ? r1 : r2;
}

// The first request creates an undecided entry. The key wins over the address, so an inline
// decoder of a font that also has a key shares its entry with the decoder in the table.
MapChoiceEntry& cache_entry(DecodingCache& cache, std::optional<std::uint32_t> key, const FontDecoder& decoder) {
    if (key) return cache.by_key[*key];
    return cache.by_decoder[&decoder];
}

std::optional<std::string> decode_with_font_decoder(const FontDecoder& decoder, std::string_view bytes,
                                                    const DifferencesMap* differences,
                                                    std::optional<std::uint32_t> key, DecodingCache& cache) {
    const std::size_t n = bytes.size();
    const bool guard_primary = letter_guard_applies(decoder.primary, cache);
    // One-byte codes are settled byte by byte, with the third map filling gaps in the primary. The
    // second map is not consulted and no map choice is recorded.
    if (decoder.primary.code_width == 1) {
        const bool guard_third = decoder.third && letter_guard_applies(*decoder.third, cache);
        std::string out;
        for (char byte : bytes)
            append_byte_via_map(decoder, differences, static_cast<unsigned char>(byte), guard_primary, guard_third, out);
        return non_empty(std::move(out));
    }
    // An odd length cannot be made of byte pairs alone, so the bytes are first tried as single
    // codes. Any text this gives is returned at once, bypassing the choice between maps and the
    // third map.
    if (n % 2 == 1) {
        std::string out;
        for (char byte : bytes) {
            append_usable(decoder.primary, static_cast<unsigned char>(byte), guard_primary, out);
        }
        if (!out.empty()) return out;
    }
    // Each map tried adds its own dropped codes to the cache, so one blank code may be counted
    // more than once. Only a rise in the count is meaningful, not its size.
    const std::string r1 = decode_via_codespace(decoder.primary, bytes, cache.dropped_codes);
    const std::size_t half = n / 2;
    auto prefer_third = [&](const std::string& chosen) -> std::optional<std::string> {
        if (!decoder.third) return std::nullopt;
        std::string r3 = decode_via_codespace(*decoder.third, bytes, cache.dropped_codes);
        // `half` is the number of codes if all are byte pairs. For 20 bytes it is 10: a chosen
        // text of 4 characters (8 < 10) yields to any non-empty third reading, while one of 5 must
        // be beaten on score.
        if (!r3.empty() && (chosen.empty() || 2 * char_count(chosen) < half)) return r3;
        // An empty third reading scores 0 and so beats anything below -3, such as a lone control
        // character at -6.
        if (plausibility_score(r3) > plausibility_score(chosen) + 3) return r3;
        return std::nullopt;
    };
    if (!decoder.second) {
        // The third map is asked only when the primary reading has some text; an empty one passes
        // the string on to the next source.
        if (r1.empty()) return std::nullopt;
        if (auto r3 = prefer_third(r1)) return std::move(*r3);  // may be empty: the empty text
        return r1;
    }
    const std::string r2 = decode_via_codespace(*decoder.second, bytes, cache.dropped_codes);
    std::string chosen = choose_between_maps(r1, r2, n, cache_entry(cache, key, decoder));
    if (auto r3 = prefer_third(chosen)) chosen = std::move(*r3);
    // Here an empty result becomes no value, unlike in the branch without a second map, where an
    // empty third reading is returned as the text.
    return non_empty(std::move(chosen));
}

// The text of the bytes through Differences; none when no byte has an entry.
// Bytes whose entry gives no text (accents) leave nothing, so a string of
// them alone reads as the empty text rather than as its bytes.
std::optional<std::string> decode_with_differences(std::string_view bytes, const DifferencesMap& differences) {
    bool any_character = false;
    bool any_textless = false;
    // The whole string is checked before anything is written, because one entry is enough to claim
    // it; bytes without an entry then read as themselves from 0x20 on.
    for (char byte : bytes) {
        const auto code = static_cast<unsigned char>(byte);
        any_character = any_character || differences.find(code).has_value();
        any_textless = any_textless || differences.textless(code);
    }
    if (!any_character && !any_textless) return std::nullopt;
    std::string out;
    for (char byte : bytes) {
        const auto code = static_cast<unsigned char>(byte);
        if (differences.append_text(code, out)) continue;
        if (code >= 0x20 && !differences.textless(code)) append_utf8(out, code);
    }
    return out;
}

bool mostly_zero_bytes(std::string_view bytes) {
    std::size_t zeros = 0;
    for (char byte : bytes) zeros += byte == '\0' ? 1 : 0;
    // More than a quarter is enough. ASCII text in UTF-16BE is half zeros: "Hi" is 00 48 00 69,
    // and 4 * 2 > 4. One zero in four bytes does not qualify.
    return 4 * zeros > bytes.size();
}

bool all_printable_ascii(std::string_view bytes) {
    for (char byte : bytes) {
        // Bytes from 0x80 on fail either way: as a signed char they are negative and below 0x20,
        // as an unsigned one above 0x7E.
        if (byte < 0x20 || byte > 0x7E) return false;
    }
    return true;
}

bool is_multi_byte_cmap(const FontEncoding& encoding) {
    return encoding.kind == FontEncoding::Kind::UnicodeMap || encoding.kind == FontEncoding::Kind::Utf16;
}

// Steps after the font decoders; `decoder_seen` tells whether the font had one.
std::optional<std::string> decode_without_decoder(std::string_view bytes, const SelectedFont& font, bool decoder_seen) {
    const std::size_t n = bytes.size();
    const std::optional<std::string_view> base =
        font.base_font ? std::optional<std::string_view>(*font.base_font) : std::nullopt;
    if (font.differences != nullptr && !font.differences->empty() && n > 0) {
        if (auto text = decode_with_differences(bytes, *font.differences)) return text;
    }
    // The byte-order mark states the encoding, so this reading is returned without a score,
    // whereas the guess from zero bytes below has to score above 0.
    if (n >= 2 && bytes[0] == '\xFE' && bytes[1] == '\xFF') return utf16be_to_utf8(bytes.substr(2));
    if (n >= 4 && n % 2 == 0 && mostly_zero_bytes(bytes)) {
        std::string text = utf16be_to_utf8(bytes);
        if (plausibility_score(text) > 0) return text;
    }
    // A CID font's CMap (a predefined multi-byte CMap or UTF-16) says how its
    // bytes read: GBK, EUC and Shift-JIS pairs are often valid UTF-8 too, so
    // the CMap goes before the UTF-8 guess.
    if (font.encoding != nullptr && is_multi_byte_cmap(*font.encoding)) {
        if (auto text = decode_with_font_encoding(*font.encoding, bytes);
            text && text->find("\xEF\xBF\xBD") == std::string::npos)
            return text;
    }
    // Pure ASCII is valid UTF-8 too, but that says nothing about the encoding, so such bytes go on
    // to the font's own encoding.
    if (!quorvane::is_ascii(bytes) && quorvane::is_valid_utf8(bytes)) return std::string(bytes);
    if (font.encoding != nullptr) {
        if (auto text = decode_with_font_encoding(*font.encoding, bytes)) {
            // U+FFFD marks bytes the encoding could not read. The fallbacks then run from the most
            // to the least certain: printable ASCII as itself, then a symbol font's codes.
            if (text->find("\xEF\xBF\xBD") == std::string::npos) return text;
            if (all_printable_ascii(bytes)) return decode_latin1(bytes);
            if (auto symbol = decode_symbol_font_bytes(bytes, base)) return symbol;
            // A font that had a decoder, or names one by key, gives no text here rather than a
            // Latin-1 guess. This is the only way the function returns no value, since Latin-1
            // accepts every byte.
            if (decoder_seen || font.decoder_key != nullptr) return std::nullopt;
        }
    }
    if (auto symbol = decode_symbol_font_bytes(bytes, base)) return symbol;
    return decode_latin1(bytes);
}

// Entries must be lower case and at most eight letters long, because plausibility_score
// lower-cases its words and spoils longer ones with '-'.
constexpr std::array<std::string_view, 22> common_words = {"a",   "of",  "to",  "in",  "is",  "on",   "as",   "by",
                                                           "be",  "at",  "or",  "it",  "the", "and",  "for",  "are",
                                                           "not", "our", "that", "with", "from", "this"};

// A two-byte code that a map of codes-as-Unicode reads as the character of
// its value: not a surrogate, and a tab, a line feed or a character from the
// space on outside the C1 controls.
bool reads_as_own_character(const ToUnicodeMap& map, std::uint16_t code) {
    return map.codes_are_unicode && !(code >= 0xD800 && code <= 0xDFFF) &&
           (code == 0x09 || code == 0x0A || (code >= 0x20 && !(code >= 0x7F && code <= 0x9F)));
}

// Applies the same tests as the byte-pair branch of decode_via_codespace. The two must stay in
// step, or TextlessCodes would report codes as blank whose text was in fact written.
bool map_reads_code(const ToUnicodeMap& map, std::uint16_t code) {
    if (const auto mapped = lookup_unicode(map, code); mapped && usable_mapping(mapped->text())) return true;
    return reads_as_own_character(map, code);
}

bool decoder_reads_code(const FontDecoder& decoder, std::uint16_t code) {
    return map_reads_code(decoder.primary, code) || (decoder.second && map_reads_code(*decoder.second, code)) ||
           (decoder.third && map_reads_code(*decoder.third, code));
}

// Basic Latin letters, kana and Han ideographs count as letters. Others, such as accented Latin or
// Cyrillic, take the mild penalty in plausibility_score.
bool is_score_letter(char32_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 0x3040 && c <= 0x30FF) ||
           (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF);
}

}  // namespace

std::int32_t plausibility_score(std::string_view text) {
    std::int32_t letters = 0, spaces = 0, digits = 0, words = 0, penalty = 0;
    std::string word;
    auto end_word = [&] {
        if (word.empty()) return;
        for (std::string_view common : common_words) {
            if (word == common) {
                ++words;
                break;
            }
        }
        word.clear();
    };
    for (std::size_t pos = 0; pos < text.size();) {
        const auto sequence = decode_utf8(text, pos);
        pos += sequence.length;
        // Malformed bytes are scored as U+FFFD, so they cost as much as a control character.
        const char32_t c = sequence.valid ? sequence.code : char32_t{0xFFFD};
        const bool ascii_letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if (ascii_letter) {
            if (word.size() < 8) word.push_back(static_cast<char>(c >= 'a' ? c : c - 'A' + 'a'));
            else word.push_back('-');  // longer than any common word
        } else {
            end_word();
        }
        if (is_score_letter(c)) {
            ++letters;
        } else if (c == ' ') {
            ++spaces;
        } else if (c >= '0' && c <= '9') {
            ++digits;
        } else if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0xFFFD) {
            penalty += 3;
        } else {
            penalty += 1;
        }
    }
    // A text ending in a letter still has its last word open, and it would otherwise go uncounted.
    end_word();
    // "the cat" has 6 letters, 1 space and 1 common word: 6 + 2 + 10 = 18. A control character
    // costs 6 points, any other unlisted character 2.
    std::int32_t score = letters + 2 * spaces + digits + 10 * words - 2 * penalty;
    // A long run of letters without a common word is suspicious: 16 letters alone score 1 instead
    // of 16. Kana and Han text loses these points too.
    if (words == 0 && letters >= 16) score -= 15;
    return score;
}

std::string decode_via_codespace(const ToUnicodeMap& map, std::string_view bytes) {
    std::size_t dropped = 0;
    return decode_via_codespace(map, bytes, dropped);
}

std::string decode_via_codespace(const ToUnicodeMap& map, std::string_view bytes, std::size_t& dropped) {
    std::string out;
    std::size_t codes = 0;
    std::size_t unmapped = 0;
    if (const CidCMap* cmap = codes_split_by(map)) {
        for_each_cmap_code(*cmap, bytes, [&](std::uint16_t code, std::size_t length) {
            ++codes;
            // Codes longer than two bytes are not looked up; they count as unmapped and dropped.
            if (length <= 2 && append_usable(map, code, false, out)) return;
            ++unmapped;
            ++dropped;
        });
    } else if (map.code_width == 1) {
        codes = bytes.size();
        for (char byte : bytes) {
            const auto code = static_cast<unsigned char>(byte);
            if (append_usable(map, code, false, out)) continue;
            ++unmapped;
            // An unmapped byte still writes itself, so it is not counted in `dropped`, but it does
            // count towards rejecting the whole reading below.
            if (code >= 0x20) append_utf8(out, code);
        }
    } else {
        codes = bytes.size() / 2;
        // A last byte without a partner is ignored, in line with the rounded-down code count
        // above.
        for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
            // The casts keep bytes from 0x80 on from being sign-extended: 12 80 must give 0x1280,
            // where a negative low byte would overwrite the high one and give 0xFF80.
            const auto code = static_cast<std::uint16_t>((static_cast<unsigned char>(bytes[i]) << 8) |
                                                         static_cast<unsigned char>(bytes[i + 1]));
            if (append_usable(map, code, false, out)) continue;
            if (reads_as_own_character(map, code)) {
                append_utf8(out, code);
                continue;
            }
            ++unmapped;
            ++dropped;
        }
    }
    // Exactly half unmapped is still accepted: of 4 codes, 2 may fail and 3 may not; of 5, again 3
    // is too many. Codes already added to `dropped` stay counted when the text is rejected.
    if (codes > 0 && unmapped > codes / 2) return std::string();
    return out;
}

std::optional<std::string> decode_symbol_font_bytes(std::string_view bytes, std::optional<std::string_view> base_font) {
    if (!base_font) return std::nullopt;
    if (!contains_ascii_lower(*base_font, "symbol") && !contains_ascii_lower(*base_font, "wingdings") &&
        !contains_ascii_lower(*base_font, "zapfdingbats"))
        return std::nullopt;
    std::string out;
    for (char byte : bytes) {
        const auto code = static_cast<unsigned char>(byte);
        // Byte 0xB7 becomes U+F0B7, which map_symbol_private_use later turns into the bullet
        // U+2022.
        if (code >= 0x20) append_utf8(out, 0xF000 + code);
    }
    return non_empty(std::move(out));
}

std::string decode_latin1(std::string_view bytes) {
    std::string out;
    // This is only a lower bound, since bytes from 0x80 on take two bytes in UTF-8. Control bytes
    // are kept here, unlike in the other single-byte fallbacks.
    out.reserve(bytes.size());
    for (char byte : bytes) append_utf8(out, static_cast<unsigned char>(byte));
    return out;
}

namespace {

// Whether the UTF-8 text may hold a character of U+F000..U+F0FF: the lead
// byte 0xEF followed by 0x80..0x83.
bool holds_symbol_private_use(std::string_view text) {
    // U+F0B7 is EF 82 B7 and matches, while U+FFFD, EF BF BD, does not. In valid UTF-8 the byte
    // 0xEF occurs only as a lead byte, so no other character can match by chance.
    for (std::size_t at = text.find('\xEF'); at != std::string_view::npos; at = text.find('\xEF', at + 1)) {
        if (at + 1 < text.size() && static_cast<unsigned char>(text[at + 1]) >= 0x80 &&
            static_cast<unsigned char>(text[at + 1]) <= 0x83)
            return true;
    }
    return false;
}

}  // namespace

void map_symbol_private_use(std::string& text) {
    if (!holds_symbol_private_use(text)) return;
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const auto sequence = decode_utf8(text, pos);
        if (!sequence.valid) {
            // Malformed bytes are copied as they are, so the pass changes nothing but the symbol
            // characters.
            out.append(text, pos, sequence.length);
            pos += sequence.length;
            continue;
        }
        pos += sequence.length;
        char32_t c = sequence.code;
        // The special cases must come before the range that contains them, or U+F0B7 would become
        // the middle dot U+00B7. U+F000 to U+F01F are left alone.
        if (c == 0xF0A1 || c == 0xF0A7 || c == 0xF0B7) c = 0x2022;
        else if (c == 0xF0FC) c = 0x2713;
        else if (c >= 0xF020 && c <= 0xF0FF) c -= 0xF000;
        append_utf8(out, c);
    }
    text = std::move(out);
}

// Fills the mutable fields from const calls without a lock, so one object must not be shared
// between threads. The font and the table are held by pointer and must outlive it.
void TextlessCodes::find_decoders() const {
    if (found_) return;
    // Set before the search so that finding no decoder, or the early return below, is remembered
    // as well.
    found_ = true;
    const FontDecoder* found[2] = {font_->inline_decoder,
                                   font_->decoder_key != nullptr ? table_->find(*font_->decoder_key) : nullptr};
    for (const FontDecoder* decoder : found) {
        if (decoder == nullptr) continue;
        if (decoder->primary.code_width == 1) {
            // A single decoder of one-byte codes makes the whole font count as having no blank
            // codes, even if a two-byte decoder was stored just before.
            count_ = 0;
            return;
        }
        decoders_[count_++] = decoder;
    }
}

bool TextlessCodes::empty() const {
    find_decoders();
    return count_ == 0;
}

bool TextlessCodes::contains(std::uint16_t code) const {
    find_decoders();
    // Without this check the loop would find no decoder that reads the code, and every code of a
    // font without decoders would be reported as blank.
    if (count_ == 0) return false;
    for (std::size_t index = 0; index < count_; ++index) {
        if (decoder_reads_code(*decoders_[index], code)) return false;
    }
    return true;
}

std::optional<std::string> decode_shown_bytes(std::string_view bytes, const SelectedFont& font,
                                              const FontDecoderTable& table, DecodingCache& cache) {
    const std::optional<std::uint32_t> cache_key =
        font.decoder_key ? std::optional<std::uint32_t>(*font.decoder_key) : std::nullopt;
    bool decoder_seen = false;
    std::optional<std::string> text;
    if (font.inline_decoder != nullptr) {
        decoder_seen = true;
        text = decode_with_font_decoder(*font.inline_decoder, bytes, font.differences, cache_key, cache);
    }
    // The table is asked only when the inline decoder gave no value; an empty text from it already
    // counts as the answer.
    if (!text && font.decoder_key != nullptr) {
        if (const FontDecoder* decoder = table.find(*font.decoder_key)) {
            decoder_seen = true;
            text = decode_with_font_decoder(*decoder, bytes, font.differences, cache_key, cache);
        }
    }
    if (!text) text = decode_without_decoder(bytes, font, decoder_seen);
    // Runs on the text of every source, so private-use characters that come from a font's own maps
    // are rewritten too.
    if (text) map_symbol_private_use(*text);
    return text;
}

std::optional<std::string> decode_shown_bytes(std::string_view bytes, const std::string& font,
                                              const FontTables& tables, const FontDecoderTable& table,
                                              DecodingCache& cache) {
    // Selects the font again on each call; a caller with many strings in one font can select it
    // once and use the overload above.
    return decode_shown_bytes(bytes, select_font(tables, font), table, cache);
}

std::optional<std::string> decode_shown_string(const Operand& operand, const SelectedFont& font,
                                               const FontDecoderTable& table, DecodingCache& cache) {
    if (operand.kind != OperandKind::String) return std::nullopt;
    return decode_shown_bytes(operand.text(), font, table, cache);
}

std::optional<std::string> decode_shown_string(const Operand& operand, const std::string& font,
                                               const FontTables& tables, const FontDecoderTable& table,
                                               DecodingCache& cache) {
    if (operand.kind != OperandKind::String) return std::nullopt;
    return decode_shown_bytes(operand.text(), font, tables, table, cache);
}

}  // namespace folioscope
