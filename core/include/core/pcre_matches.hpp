#pragma once
// The matches of a compiled PCRE2 pattern (8-bit code units) in a text.
#ifndef PCRE2_CODE_UNIT_WIDTH
#define PCRE2_CODE_UNIT_WIDTH 8
#endif
#include <pcre2.h>

#include <array>
#include <cstddef>
#include <functional>
#include <string_view>

namespace quorvane {

// Room for the whole match and nine groups.
inline constexpr std::size_t pcre_match_pairs = 10;

// One match: offset pairs (start, end) of the whole match and its groups,
// and the count that pcre2_match returned (pairs from `count` on are not set
// by this match).
struct PcreMatch {
    std::array<PCRE2_SIZE, 2 * pcre_match_pairs> ovector{};
    int count = 0;
};

// Calls `on_match` with each match of `code` in `text`, left to right, until
// it returns false or no match is left. The text must be valid UTF-8: it is
// not checked again. An empty match steps on one byte. Match state is the
// calling thread's own, so one compiled pattern may serve many threads, and
// `on_match` may itself search.
void for_each_pcre_match(const pcre2_code* code, std::string_view text,
                         const std::function<bool(const PcreMatch&)>& on_match);

}  // namespace quorvane
