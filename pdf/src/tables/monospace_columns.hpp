// Columns inside monospace text runs. Line printers and statistical
// packages write a table row as one run of a fixed-pitch font, its columns
// set apart by runs of spaces; the table pass sees such a run as one item
// and reads the row as text. Here each run of two or more spaces inside a
// fixed-pitch run becomes a gap between items of their own, and so do a
// single space between two figures and a dot leader.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "content/page_records.hpp"

namespace folioscope {

// The page's items with every fixed-pitch run that holds such gaps cut at
// them, each piece placed where its characters
// stand; `entries` gives each piece the document index of the run it came
// from. No value when no run was cut.
struct MonospaceSplit {
    std::vector<TextItem> items;
    std::vector<std::size_t> entries;
};

// Items whose flag in `kept_whole` is set are never cut.
std::optional<MonospaceSplit> split_monospace_columns(std::span<const TextItem> items,
                                                      std::span<const std::size_t> entries,
                                                      const std::vector<bool>& kept_whole);

}  // namespace folioscope
