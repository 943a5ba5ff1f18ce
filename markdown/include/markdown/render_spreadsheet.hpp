#pragma once
// Markdown of a spreadsheet package, written sheet by sheet straight from the
// worksheet grids (no document IR): the marker comment, the properties block,
// then per sheet its heading, one pipe table and its formulas. Only one
// sheet's grid is held at a time.
#include <expected>
#include <string>

#include "core/bytes.hpp"
#include "core/errors.hpp"
#include "core/package.hpp"
#include "markdown/render_options.hpp"
#include "xlsx/sheet_reader.hpp"

namespace quorvane {

// Cell values are never formatted by their number formats; the compact
// profile trims trailing empty rows and columns. The first error ends the
// call with no partial text.
std::expected<std::string, PackageError> render_xlsx_markdown(Bytes content, const RenderOptions& options);
// The same, from a package the caller has already opened.
std::expected<std::string, PackageError> render_xlsx_markdown(Package& package, const RenderOptions& options);

// Removes trailing rows without any non-empty text, then cuts the columns to
// the last one holding a non-empty text (nothing left: no rows, no columns).
// Leading and inner empty rows and columns stay; formulas are never trimmed.
void trim_empty_edges(SheetGrid& grid);

}  // namespace quorvane
