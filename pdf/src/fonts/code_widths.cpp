/*
 * Gathers width ranges and turns them into one table indexed by code. A slot of 0 marks a code
 * without a width, so widths are stored one higher.
 */
#include "fonts/code_widths.hpp"

#include <algorithm>

#include "last_writer_fill.hpp"

namespace folioscope {

void CodeWidthsBuilder::add_range(std::uint16_t first, std::uint16_t last, std::uint16_t width) {
  if (first > last) return;
  entries_.push_back({first, last, width});
  highest_ = std::max<std::uint32_t>(highest_, last);
}

CodeWidths CodeWidthsBuilder::build() const {
  CodeWidths widths;
  if (entries_.empty()) return widths;
  std::vector<fonts_detail::CodeInterval> intervals;
  intervals.reserve(entries_.size());
  for (const Entry& entry : entries_) intervals.push_back({entry.first, entry.last});
  widths.slots_.assign(highest_ + 1, 0);
  fonts_detail::fill_last_writer_wins(intervals, highest_ + 1, [&](std::uint32_t code, std::size_t index) {
    // Width 0 becomes 1 and 65535 becomes 65536, which needs the 32-bit slot.
    widths.slots_[code] = std::uint32_t{entries_[index].width} + 1;
    ++widths.count_;
  });
  return widths;
}

}  // namespace folioscope
