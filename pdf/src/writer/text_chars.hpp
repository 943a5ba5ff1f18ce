#pragma once
// Functions on UTF-8 text for the Markdown stage: words as emphasis sees them,
// trims, word counts, lower-casing and rounding. The classes of characters,
// their counts and the total order of floats are those of text/.
// A malformed byte sequence reads as U+FFFD.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/unicode_text.hpp"
#include "text/char_classes.hpp"
#include "text/char_counts.hpp"
#include "text/float_order.hpp"

namespace folioscope::text {

using folioscope::char_count;
using folioscope::first_char;
using folioscope::last_char;

// A character of a word as Markdown emphasis sees it: neither white space
// nor Unicode punctuation or symbol.
bool is_word_char(char32_t c);

using quorvane::is_ascii_digit;
using quorvane::is_ascii_digits;
using quorvane::trim;
using quorvane::trim_end;
using quorvane::trim_start;
using quorvane::unicode_words;

// Number of maximal runs of non-white-space characters.
std::size_t word_count(std::string_view text);
// The word count, counting no further than `limit`: the same for texts of up
// to `limit` words, `limit` for longer ones.
std::size_t word_count_up_to(std::string_view text, std::size_t limit);
// The words joined by single spaces.
std::string single_spaced(std::string_view text);
// The last such run; empty when there is none.
std::string_view last_word(std::string_view text);

// Full Unicode lower-casing (context-free apart from the final sigma).
std::string to_lower(std::string_view text);

// Whether to_lower(text) starts with `lower_prefix`, a prefix of lower-case
// ASCII letters, digits and marks, answered without lower-casing: only ASCII
// characters lower-case to such a prefix (U+0130 and U+212A are the only
// others that give ASCII, 'i' and 'k', and 'i' then comes with a combining
// dot).
bool lower_starts_with(std::string_view text, std::string_view lower_prefix);

using folioscope::total_less;
using folioscope::total_order_key;

using folioscope::saturating_round;
using folioscope::saturating_trunc;

}  // namespace folioscope::text
