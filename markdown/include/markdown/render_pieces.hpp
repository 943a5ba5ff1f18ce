#pragma once
// The pieces of Markdown that the document renderer and the spreadsheet
// renderer write the same way: the marker comment, the properties block and
// the formulas list. Everything appends to `out`.
#include <string>
#include <string_view>
#include <vector>

#include "core/ir.hpp"
#include "markdown/render_options.hpp"

namespace quorvane {

// The comment that opens the Markdown and records how it was written, so
// that it can be read back; `kind` is "xlsx", "docx", "pptx" or "pdf".
void write_marker_comment(std::string& out, std::string_view kind, const RenderOptions& options);

// The properties block, or nothing when all three maps are empty. The pairs
// are sorted by key, then value, byte by byte, so map order never shows.
void write_properties_block(std::string& out, const DocumentProperties& properties, bool human);

// The formulas of one sheet (caller checks that there is at least one),
// numbered from 1, each shown with exactly one leading "=".
void write_formulas(std::string& out, const std::vector<FormulaCell>& formulas, bool human);

}  // namespace quorvane
