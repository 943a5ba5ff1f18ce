#pragma once
// A PDF file as a document IR of kind Pdf: the whole analysis once, its
// Markdown page by page as the writer gave it, and the analysis figures both
// as text properties and as diagnostics.
#include <cstdint>
#include <span>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "core/errors.hpp"
#include "core/ir.hpp"
#include "pdf/cmap/bcmap_loaders.hpp"
#include "pdf/writer/page_markdown.hpp"

namespace folioscope {

std::expected<quorvane::DocumentIr, quorvane::PdfError> pdf_to_document_ir(std::string_view bytes, bool force_extract,
                                                                           const BcmapsDir& bcmaps);

// The written pages, each trimmed (text before the first page counts as page
// 1 when it is not blank); with some page numbered 2 or more and a page count
// above 0, pages 1..page_count each get one entry (empty when missing, the
// first when written twice), followed by any other numbers. The pages' text
// moves into the result.
std::vector<quorvane::PdfPage> document_pages(std::vector<PageMarkdown> written, std::uint64_t page_count);

}  // namespace folioscope
