#pragma once
// A new DOCX, XLSX or PPTX package from the module's own Markdown: the
// Markdown is parsed first, then the format name chooses the writer. Errors
// come back as their display texts, as the Python function raises them.
#include <expected>
#include <string>
#include <string_view>

#include "core/bytes.hpp"

namespace quorvane {

std::expected<ByteBuffer, std::string> create_document_from_markdown(std::string_view markdown,
                                                                      std::string_view format);

}  // namespace quorvane
