#pragma once
// A bound on the text that one conversion copies from shared sources into the
// IR (hyperlink targets, comments listed in several sections). Everything
// else a reader produces is at most as large as the parts it read, which the
// package limits bound; these copies are not, so they get their own bound.
#include <cstdint>
#include <string>

#include "core/limits.hpp"

namespace quorvane {

struct CopyBudget {
    std::uint64_t used = 0;

    // Counts `bytes` more; false once the total is past the bound.
    bool take(std::uint64_t bytes) {
        used += bytes;
        return used <= limits::package_bytes;
    }

    // The message the readers carry in their XML error kind.
    static std::string exceeded_message() {
        return "document too large: copied texts exceed " + std::to_string(limits::package_bytes) +
               " bytes";
    }
};

}  // namespace quorvane
