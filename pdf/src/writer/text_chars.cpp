/*
 * Counts, joins, finds and lower-cases words of UTF-8 text. Counting and joining share one word
 * walker and differ only in the callback, which returns true to go on to the next word. The last
 * word is found by stepping back from the end instead. ICU supplies the character categories and
 * the lower-casing beyond ASCII. No function keeps state, and last_word returns a view into the
 * caller's text, so that text must outlive it.
 */
#include "writer/text_chars.hpp"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <cmath>
#include <limits>

#include "core/unicode_text.hpp"
#include "core/utf8.hpp"
#include "text/char_classes.hpp"

namespace folioscope::text {

namespace {

const std::uint8_t* bytes_of(std::string_view text) { return reinterpret_cast<const std::uint8_t*>(text.data()); }

std::int32_t length_of(std::string_view text) { return static_cast<std::int32_t>(text.size()); }

// White space by the Unicode property (ASCII answered without ICU); a
// negative code (a byte that is not UTF-8) is no white space.
bool is_space_code(UChar32 c) { return c >= 0 && is_white_space_char(static_cast<char32_t>(c)); }

}  // namespace


bool is_word_char(char32_t c) {
    if (is_white_space_char(c)) return false;
    return (U_GET_GC_MASK(static_cast<UChar32>(c)) & (U_GC_P_MASK | U_GC_S_MASK)) == 0;
}

std::size_t word_count(std::string_view text) {
    std::size_t count = 0;
    quorvane::for_each_unicode_word(text, [&](std::string_view) {
        ++count;
        return true;
    });
    return count;
}

std::size_t word_count_up_to(std::string_view text, std::size_t limit) {
    std::size_t count = 0;
    // The callback counts a word before it compares, so a limit of zero has to be answered here or
    // it would give 1.
    if (limit == 0) return 0;
    quorvane::for_each_unicode_word(text, [&](std::string_view) { return ++count < limit; });
    return count;
}

std::string single_spaced(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    quorvane::for_each_unicode_word(text, [&](std::string_view word) {
        if (!out.empty()) out += ' ';
        out.append(word);
        return true;
    });
    return out;
}

std::string_view last_word(std::string_view text) {
    std::string_view trimmed = trim_end(text);
    std::int32_t start = length_of(trimmed);
    while (start > 0) {
        std::int32_t previous = start;
        UChar32 c;
        // U8_PREV moves `previous` back over one whole code point. `start` follows only when that
        // character is not white space, so it stays on a character boundary. A malformed byte
        // gives a negative code and counts as part of the word.
        U8_PREV(bytes_of(trimmed), 0, previous, c);
        if (is_space_code(c)) break;
        start = previous;
    }
    return trimmed.substr(static_cast<std::size_t>(start));
}

std::string to_lower(std::string_view text) {
    // ASCII text lower-cases the same by the root rules and by ASCII alone.
    if (quorvane::is_ascii(text)) {
        std::string lower(text);
        for (char& c : lower) {
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
        return lower;
    }
    icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), length_of(text)));
    unicode.toLower(icu::Locale::getRoot());
    std::string out;
    unicode.toUTF8String(out);
    return out;
}

// Only the text is folded, so "Figure 3" matches "fig", while a prefix holding a capital matches
// nothing.
bool lower_starts_with(std::string_view text, std::string_view lower_prefix) {
    if (text.size() < lower_prefix.size()) return false;
    for (std::size_t i = 0; i < lower_prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != lower_prefix[i]) return false;
    }
    return true;
}

}  // namespace folioscope::text
