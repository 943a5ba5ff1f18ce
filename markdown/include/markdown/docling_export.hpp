#pragma once
// The document IR as a Docling document: compact JSON with the schema name
// "DoclingDocument" and version "1.9.0". Sheets, slides and word-processing
// sections other than the body, headers and footers become groups; paragraphs,
// titles, notes, comments, formulas, hyperlinks and PDF pages become text
// items; IR tables become table items with one cell per IR cell; slides and
// PDF pages get page entries.
#include <cstdint>
#include <expected>
#include <string>

#include "core/ir.hpp"

namespace quorvane {

// The markup every table cell writes whatever its text and position (193
// bytes at the least): the output budget is checked on it, and on the
// cells' text, before a table's cells are built.
inline constexpr std::uint64_t kDoclingLeastCellBytes = 190;

// Fails only when the JSON would pass the output budget (output_budget.hpp),
// with its "output too large" text; a document whose table cells alone would
// write more than the budget (markup and text) is refused before its tables
// are built.
// A sheet's cell text moves from the document into the Docling tree.
std::expected<std::string, std::string> export_docling(DocumentIr document);

}  // namespace quorvane
