#pragma once
// A PDF file as a document IR of kind Pdf: the whole analysis once, its
// Markdown page by page as the writer gave it, and the analysis figures both
// as text properties and as diagnostics.
#include <expected>
#include <string_view>

#include "core/errors.hpp"
#include "core/ir.hpp"
#include "pdf/cmap/bcmaps_dir.hpp"

namespace folioscope {

std::expected<quorvane::DocumentIr, quorvane::PdfError> pdf_to_document_ir(std::string_view bytes, bool force_extract,
                                                                           const BcmapsDir& bcmaps);

}  // namespace folioscope
