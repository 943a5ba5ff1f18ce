#pragma once
// The gutter between two columns of running text set so close (about an
// em) that the coverage of the page shows it only as a narrow dip: found
// from where each line of the two blocks ends and starts, whatever their
// baselines.
#include <optional>
#include <span>

#include "content/page_records.hpp"
#include "layout/layout_records.hpp"

namespace folioscope {

// The clear channel between two blocks of running text, and the height of
// their first line of text at their size: only headings, a running head or
// short pieces (a figure's labels) stand above it, which are read line by
// line before the blocks.
struct ProseChannel {
    ColumnSpan channel;
    float top = 0.0f;
};

// The widest clear channel, as [left, right] in points, between the text
// left and right of one of the `candidates` x: the lines on either side
// read as running text (long lines across most of their block, sentences
// running on from line to line), and nothing between the top and the
// bottom of the two blocks reaches into the channel, which is at least the
// narrowest gutter wide. Nothing when the items do not fall into two such
// blocks at any candidate.
std::optional<ProseChannel> clear_prose_gutter(std::span<const TextItem* const> items,
                                               std::span<const float> candidates);

}  // namespace folioscope
