#pragma once
// The document IR as Markdown, in the compact or the human profile: the
// marker comment, the properties block, then one level-2 heading per sheet,
// section, slide or page with its paragraphs, pipe tables, comments, notes
// and formulas. The text is what the Markdown parser reads back.
#include <string>

#include "core/ir.hpp"
#include "markdown/render_options.hpp"

namespace quorvane {

// Renders a whole document; it cannot fail.
std::string render_markdown(const DocumentIr& document, const RenderOptions& options);

}  // namespace quorvane
