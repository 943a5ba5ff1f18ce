#pragma once
// A new WordprocessingML package from the document IR: the section named
// "body" (or the first section) with its paragraphs, tables, separators,
// hyperlinks and comments. Deterministic: the same document gives the same bytes.
#include <expected>

#include "core/bytes.hpp"
#include "core/errors.hpp"
#include "core/ir.hpp"

namespace quorvane {

std::expected<ByteBuffer, PackageError> write_docx(const DocumentIr& document);

}  // namespace quorvane
