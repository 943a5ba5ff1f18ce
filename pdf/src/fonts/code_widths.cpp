#include "pdf/fonts/code_widths.hpp"

#include <algorithm>

namespace folioscope {

namespace {

// The first code at or after `code` that no later entry has written yet;
// written codes point past themselves (path halving keeps the chains short).
std::uint32_t next_unwritten(std::vector<std::uint32_t>& next, std::uint32_t code) {
  while (next[code] != code) {
    next[code] = next[next[code]];
    code = next[code];
  }
  return code;
}

}  // namespace

void CodeWidthsBuilder::add_range(std::uint16_t first, std::uint16_t last, std::uint16_t width) {
  if (first > last) return;
  entries_.push_back({first, last, width});
  highest_ = std::max<std::uint32_t>(highest_, last);
}

CodeWidths CodeWidthsBuilder::build() const {
  CodeWidths widths;
  if (entries_.empty()) return widths;
  const std::uint32_t size = highest_ + 1;
  widths.slots_.assign(size, 0);
  std::vector<std::uint32_t> next(size + 1);
  for (std::uint32_t code = 0; code <= size; ++code) next[code] = code;
  for (auto entry = entries_.rbegin(); entry != entries_.rend(); ++entry) {
    for (std::uint32_t code = next_unwritten(next, entry->first); code <= entry->last;
         code = next_unwritten(next, code)) {
      widths.slots_[code] = std::uint32_t{entry->width} + 1;
      ++widths.count_;
      next[code] = code + 1;
    }
  }
  return widths;
}

}  // namespace folioscope
