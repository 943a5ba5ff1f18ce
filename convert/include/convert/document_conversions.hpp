#pragma once
// The conversions of one document whatever its format: the IR JSON, the
// Docling JSON and the Markdown. Each takes the road of its format (one
// switch over the formats per conversion) and gives the result or the
// display text of the first error, ready to become a ValueError. They keep
// nothing between calls and are safe on any number of threads. `cmaps` is
// read by PDF input only.
#include <expected>
#include <optional>
#include <string>

#include "convert/cmap_folder.hpp"
#include "convert/format_choice.hpp"
#include "core/bytes.hpp"
#include "markdown/render_options.hpp"

namespace quorvane::convert {

using TextResult = std::expected<std::string, std::string>;

// The document IR as compact JSON (a workbook gives its sheet names only;
// CSV text one sheet holding one table).
TextResult ir_json(Bytes content, ChosenInput& input, const CmapFolder& cmaps);

// The document as a Docling document.
TextResult docling_json(Bytes content, ChosenInput& input, const CmapFolder& cmaps);

// The Markdown of the document; the format is chosen here, by name or by
// sniffing. `force_extract` applies to PDF input only.
TextResult markdown(Bytes content, const std::optional<std::string>& format_name, const RenderOptions& options,
                    bool force_extract, const CmapFolder& cmaps);

}  // namespace quorvane::convert
