#pragma once
// A PDF file as a document IR of kind Pdf: the whole analysis once, its
// Markdown cut into one page per page marker, and the analysis figures both
// as text properties and as diagnostics.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "core/errors.hpp"
#include "core/ir.hpp"
#include "pdf/cmap/bcmap_loaders.hpp"

namespace folioscope {

std::expected<quorvane::DocumentIr, quorvane::PdfError> pdf_to_document_ir(std::string_view bytes, bool force_extract,
                                                                           const BcmapsDir& bcmaps);

// The page number of a "<!-- Page N -->" marker line (blanks allowed around
// it and just inside the comment), or none for any other line.
std::optional<std::uint64_t> page_marker_number(std::string_view line);

// The Markdown cut at its page markers, numbered as the markers say; with
// some page numbered 2 or more and a page count above 0, pages 1..page_count
// each get one entry (empty when missing), followed by any other numbers.
std::vector<quorvane::PdfPage> split_markdown_pages(std::string_view markdown, std::uint64_t page_count);

}  // namespace folioscope
