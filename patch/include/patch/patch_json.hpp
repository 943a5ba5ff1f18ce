#pragma once
// Reading patch JSON texts into the patch records. Every reader takes the
// whole text (one JSON value, only whitespace after it) and gives the record
// or the reader's error, whose text carries the line and column where reading
// stopped.
#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include "patch/records.hpp"

namespace quorvane::patch {

struct JsonReadError {
    std::string message;
    // 1-based line and byte column on that line; line 0 means no position.
    std::size_t line = 0;
    std::size_t column = 0;

    // "{message} at line {line} column {column}", or the message alone.
    std::string text() const;
};

std::expected<DocxPatch, JsonReadError> parse_docx_patch(std::string_view text);
std::expected<PptxPatch, JsonReadError> parse_pptx_patch(std::string_view text);
std::expected<XlsxPatch, JsonReadError> parse_xlsx_patch(std::string_view text);
std::expected<OoxmlPatchRequest, JsonReadError> parse_ooxml_patch_request(std::string_view text);

}  // namespace quorvane::patch
