/*
 * Guards that compare a projected part size, package size or replacement count with its limit and
 * throw a WriteLimitExceeded wrapping an io PatchError once the limit is passed. A value equal to
 * the limit is still accepted. Throwing lets a guard stop code whose return type has no room for
 * an error.
 */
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

void check_replacement_count(std::uint64_t made, std::uint64_t more) {
    // The sum is what is judged: under a limit of 10, 7 made and 3 more pass, 7 and 4 throw.
    const std::uint64_t total = made + more;
    if (total <= limits::patch_replacements) return;
    throw WriteLimitExceeded{PatchError::io("patch too large: " + std::to_string(total) +
                                            " replacements (the limit is " +
                                            std::to_string(limits::patch_replacements) + " replacements)")};
}

void check_package_growth(std::uint64_t projected_bytes) {
    if (projected_bytes <= limits::package_bytes) return;
    throw WriteLimitExceeded{PatchError::io("package too large: " + std::to_string(projected_bytes) +
                                            " bytes to write (the limit is " +
                                            std::to_string(limits::package_bytes) + " bytes)")};
}

}  // namespace quorvane::patch
