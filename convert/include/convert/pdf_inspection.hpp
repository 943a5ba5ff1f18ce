#pragma once
// The two reports on a PDF file that return no text: the inspection object
// (classification, confidence, page count, pages needing OCR, encoding-issue
// flag) and the fonts report beside it, each as compact JSON with its keys
// in a fixed order.
#include <expected>
#include <string>

#include "convert/cmap_folder.hpp"
#include "core/bytes.hpp"

namespace quorvane::convert {

std::expected<std::string, std::string> inspect_pdf_json(Bytes content, const CmapFolder& cmaps);
std::expected<std::string, std::string> inspect_pdf_fonts_json(Bytes content, const CmapFolder& cmaps);

}  // namespace quorvane::convert
