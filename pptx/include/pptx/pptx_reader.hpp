#pragma once
// The PPTX reader: the bytes of a PresentationML package to a document IR of
// kind Pptx: one slide per entry of the presentation's slide list, in list
// order, with its title, its text as paragraph and table blocks, the
// paragraphs of its notes slide and its comments; beside them the core,
// extended and custom document properties.
#include <cstdint>
#include <expected>
#include <optional>
#include <set>
#include <string>

#include "core/bytes.hpp"
#include "core/errors.hpp"
#include "core/ir.hpp"
#include "core/package.hpp"

namespace quorvane {

// 1-based slide numbers to read; absent reads every slide.
using SlideFilter = std::set<std::uint64_t>;

// The whole conversion. Any failure ends it with no partial result.
std::expected<DocumentIr, PackageError> extract_pptx(Bytes content,
                                                   const std::optional<SlideFilter>& slide_filter = std::nullopt);
// The same, from a package the caller has already opened.
std::expected<DocumentIr, PackageError> extract_pptx(Package& package,
                                                   const std::optional<SlideFilter>& slide_filter = std::nullopt);

// `extract_pptx` of every slide, written as the compact IR JSON.
std::expected<std::string, PackageError> pptx_to_ir_json(Bytes content);

}  // namespace quorvane
