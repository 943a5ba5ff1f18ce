#pragma once
// The phrases of the alignment detector: items grouped into lines, merged
// into runs that read as one piece of text, and wide runs of amounts cut
// back into their figures.
#include <cstddef>
#include <span>
#include <vector>

#include "content/page_records.hpp"

namespace folioscope {

struct Phrases {
    std::vector<TextItem> phrases;  // line by line from the top, left to right
    // The input items of all phrases in phrase order; phrase p's items are
    // order[bounds[p]] up to order[bounds[p + 1]].
    std::vector<std::size_t> order;
    std::vector<std::size_t> bounds;

    std::span<const std::size_t> items_of(std::size_t phrase) const {
        return std::span<const std::size_t>(order).subspan(bounds[phrase], bounds[phrase + 1] - bounds[phrase]);
    }
};

// Items grouped into lines (the first line within 5 of an item's y takes
// it), lines from the top, each line's items merged left to right while
// their sizes match and their gaps stay small.
Phrases build_phrases(std::span<const TextItem> items);

struct SplitPhrases {
    std::vector<TextItem> phrases;
    std::vector<std::size_t> origin;  // the phrase each split phrase came from
};

// Every phrase, except that a run wider than 20 times its size made only of
// amounts, dollar amounts and dashes becomes one piece per figure, each
// centred in an equal slot of the run. The phrases are taken: those not
// split move on as they are.
SplitPhrases split_amount_rows(std::vector<TextItem> phrases);

// Groups values into lines: each joins the first line (in order of creation)
// whose first value lies within `reach` of it, or opens a new line. Lines
// are kept at least `reach` apart, so a lookup sees at most a few of them.
class FirstLineWithin {
public:
    explicit FirstLineWithin(float reach) : reach_(reach) {}
    // Room for the lines of `values` values, so placing them never regrows.
    void reserve(std::size_t values) {
        firsts_.reserve(values);
        by_y_.reserve(values);
    }
    // The line the value joins (a new one when none is within reach).
    std::size_t place(float y);
    std::size_t line_count() const { return firsts_.size(); }
    float line_y(std::size_t line) const { return firsts_[line]; }

private:
    float reach_;
    std::vector<float> firsts_;
    std::vector<std::pair<float, std::size_t>> by_y_;  // finite line ys, ascending
};

}  // namespace folioscope
