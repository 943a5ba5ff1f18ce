#pragma once
// A new PresentationML package from the document IR: one fixed slide master
// with a blank layout and a theme, one slide per slide of the document (title
// shape, content shape with tables flattened into lines), and a notes slide
// for each slide with notes.
#include <expected>

#include "core/bytes.hpp"
#include "core/errors.hpp"
#include "core/ir.hpp"

namespace quorvane {

std::expected<ByteBuffer, PackageError> write_pptx(const DocumentIr& document);

}  // namespace quorvane
