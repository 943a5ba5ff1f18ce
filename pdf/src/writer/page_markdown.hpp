#pragma once
// The Markdown of one page of a PDF, as the line writer hands it on.
#include <cstdint>
#include <string>

namespace folioscope {

// One page's Markdown after the clean-up, not trimmed: the blank lines
// around it are the writer's. `page` is 0 only for what was written before
// the first page began, which the writer leaves blank.
struct PageMarkdown {
    std::uint32_t page = 0;
    std::string markdown;

    bool operator==(const PageMarkdown&) const = default;
};

}  // namespace folioscope
