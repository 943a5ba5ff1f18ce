/*
 * Declares the parser that fills two maps owned by the caller and reports malformed XML through
 * its result, the maps possibly being partly filled by then.
 */
#pragma once
// The Default and Override maps of "[Content_Types].xml".
#include <expected>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/errors.hpp"

namespace quorvane {

std::expected<void, PackageError> parse_content_types(std::string_view xml,
                                                  std::unordered_map<std::string, std::string>& defaults,
                                                  std::unordered_map<std::string, std::string>& overrides);

}  // namespace quorvane
