#pragma once
// A new DOCX, XLSX or PPTX package from the module's own Markdown.
#include <expected>
#include <string>
#include <string_view>

#include "core/bytes.hpp"

namespace quorvane::convert {

std::expected<ByteBuffer, std::string> create_document(std::string_view markdown, std::string_view format);

}  // namespace quorvane::convert
