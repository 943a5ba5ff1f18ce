#pragma once
// The two fixed patterns of the Markdown clean-up, compiled once per process
// (8-bit, UTF and Unicode properties, JIT when available) and then shared
// read-only; match data is per thread.
#include <cstddef>
#include <functional>
#include <string_view>

namespace folioscope::postprocess_patterns {

struct Pattern;

const Pattern& dot_leader_regex();
const Pattern& url_regex();

// One match: the whole match and the spans of up to two capture groups.
struct Match {
    std::size_t start = 0;
    std::size_t end = 0;
    std::string_view group1;
    std::string_view group2;
};

// Calls `on_match` for every leftmost-first, non-overlapping match, left to
// right. `text` must be valid UTF-8.
void for_each_match(const Pattern& pattern, std::string_view text, const std::function<void(const Match&)>& on_match);

}  // namespace folioscope::postprocess_patterns
