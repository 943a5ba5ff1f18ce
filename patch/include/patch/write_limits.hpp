#pragma once
// The package layer's limits applied to what patching writes: at most
// limits::part_bytes per part and limits::package_bytes per package. Every
// place that grows a part's text checks its projected size before building
// it, so a few doubling replacements cannot run memory out. Past a limit the
// edit stops with WriteLimitExceeded, which the engine entries turn into
// their Io error (some inner passes drop their errors on purpose; this one
// must never be dropped).
#include <cstdint>
#include <expected>

#include "patch/patch_result.hpp"

namespace quorvane::patch {

struct WriteLimitExceeded {
    PatchError error;
};

// Throws WriteLimitExceeded when a part would hold more than the part limit.
void check_part_growth(std::uint64_t projected_bytes);
// Throws WriteLimitExceeded when the package would hold more than its limit.
void check_package_growth(std::uint64_t projected_bytes);
// Throws WriteLimitExceeded when a patch would make more replacements than
// its limit (`made` so far and `more` about to be written).
void check_replacement_count(std::uint64_t made, std::uint64_t more);

// Runs one engine, turning a write past the limits into its error.
template <class Result, class Engine>
Result with_write_limits(Engine engine) {
    try {
        return engine();
    } catch (const WriteLimitExceeded& exceeded) {
        return Result(std::unexpect, exceeded.error);
    }
}

}  // namespace quorvane::patch
