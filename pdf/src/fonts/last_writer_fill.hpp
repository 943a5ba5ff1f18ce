#pragma once
// Writes a list of code intervals "last writer wins" in time linear in the
// number of intervals plus the code space: the intervals are taken from last
// to first, and a code that a later interval wrote is skipped through
// next-unwritten pointers (path halving keeps the chains short). Hostile
// lists of many intervals over the whole code space cost the code space once.
#include <cstdint>
#include <span>
#include <vector>

namespace folioscope::fonts_detail {

struct CodeInterval {
  std::uint32_t first = 0;  // inclusive; intervals with first > last are empty
  std::uint32_t last = 0;
};

// Calls write(code, index) once for every code covered by some interval, with
// the index of the last interval (in list order) that covers it. Codes must
// be below `code_count`.
template <typename Write>
void fill_last_writer_wins(std::span<const CodeInterval> intervals, std::uint32_t code_count, Write&& write) {
  std::vector<std::uint32_t> next(code_count + 1);
  for (std::uint32_t code = 0; code <= code_count; ++code) next[code] = code;
  auto next_unwritten = [&next](std::uint32_t code) {
    while (next[code] != code) {
      next[code] = next[next[code]];
      code = next[code];
    }
    return code;
  };
  for (std::size_t index = intervals.size(); index-- > 0;) {
    const CodeInterval& interval = intervals[index];
    if (interval.first > interval.last || interval.last >= code_count) continue;
    for (std::uint32_t code = next_unwritten(interval.first); code <= interval.last; code = next_unwritten(code)) {
      write(code, index);
      next[code] = code + 1;
    }
  }
}

}  // namespace folioscope::fonts_detail
