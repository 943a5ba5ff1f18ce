#pragma once
// Trimming by the Unicode White_Space property, for comparing slide titles
// with the paragraphs that repeat them.
#include <string_view>

namespace quorvane {

// `text` without the White_Space characters at both ends (a view into it).
std::string_view trim_white_space(std::string_view text);

}  // namespace quorvane
