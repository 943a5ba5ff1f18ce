#pragma once
// The document IR as a Docling document: compact JSON with the schema name
// "DoclingDocument" and version "1.9.0". Sheets, slides and word-processing
// sections other than the body, headers and footers become groups; paragraphs,
// titles, notes, comments, formulas, hyperlinks and PDF pages become text
// items; IR tables become table items with one cell per IR cell; slides and
// PDF pages get page entries.
#include <string>

#include "core/ir.hpp"

namespace quorvane {

// Every IR can be exported: it never fails.
std::string export_docling(const DocumentIr& document);

}  // namespace quorvane
