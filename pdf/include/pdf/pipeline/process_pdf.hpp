#pragma once
// The inspection of a PDF file: acceptance and loading, classification and
// the pages that need OCR, the title, and (unless the document is a scan)
// the extracted text and Markdown with the quality checks that may change
// the verdict, given as the figures the inspection report carries. Runs on
// the calling thread and keeps nothing between calls.
#include <expected>
#include <string_view>

#include "core/errors.hpp"
#include "core/ir.hpp"
#include "pdf/cmap/bcmaps_dir.hpp"

namespace folioscope {

// Checks, loads and analyses the bytes with the analysis's defaults.
// `bcmaps` is the binary CMap folder the caller found while it held the
// interpreter lock.
std::expected<quorvane::PdfDiagnostics, quorvane::InspectError> inspect_pdf(std::string_view bytes, const BcmapsDir& bcmaps);

}  // namespace folioscope
