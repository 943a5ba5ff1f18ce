/*
 * Builds the message for output over the size limit, stating both byte counts.
 */
#include "core/output_budget.hpp"

namespace quorvane {

std::string output_too_large_text(std::uint64_t written) {
    return "output too large: " + std::to_string(written) + " bytes (the limit is " +
           std::to_string(limits::output_bytes) + " bytes)";
}

}  // namespace quorvane
