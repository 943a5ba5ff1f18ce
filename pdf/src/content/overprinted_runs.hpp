#pragma once
// Text painted twice on itself: a run repeated at (nearly) the same place,
// as producers write bold by printing a word twice a fraction of a point
// apart, or as a chart's labels come out when a drawing is painted twice.
// The reader sees it once, so it is read once.
#include <vector>

#include "content/page_records.hpp"

namespace folioscope {

// Removes every run whose text, size and direction repeat an earlier run
// of the list at a distance under a fifth of its size along the line and a
// tenth across it. Runs of more than 256 bytes are left alone. The kept
// runs keep their order.
void drop_overprinted_runs(std::vector<TextItem>& runs);

}  // namespace folioscope
