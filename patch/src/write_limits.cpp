#include "patch/write_limits.hpp"

#include <string>

#include "core/limits.hpp"

namespace quorvane::patch {

void check_part_growth(std::uint64_t projected_bytes) {
    if (projected_bytes <= limits::part_bytes) return;
    throw WriteLimitExceeded{PatchError::io("part too large: " + std::to_string(projected_bytes) +
                                            " bytes to write (the limit is " + std::to_string(limits::part_bytes) +
                                            " bytes)")};
}

void check_package_growth(std::uint64_t projected_bytes) {
    if (projected_bytes <= limits::package_bytes) return;
    throw WriteLimitExceeded{PatchError::io("package too large: " + std::to_string(projected_bytes) +
                                            " bytes to write (the limit is " +
                                            std::to_string(limits::package_bytes) + " bytes)")};
}

}  // namespace quorvane::patch
