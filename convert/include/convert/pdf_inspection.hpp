#pragma once
// The two reports on a PDF file that return no text: the inspection object
// (classification, confidence, page count, pages needing OCR, encoding-issue
// flag) and the fonts report beside it, each as compact JSON with its keys
// in a fixed order.
#include <expected>
#include <string>

#include "core/bytes.hpp"
#include "pdf/cmap/bcmap_loaders.hpp"

namespace quorvane::convert {

// The binary CMap folder of one call. It reads the environment, so it is
// called while the interpreter lock is held, once per call, and passed down.
using CmapFolder = folioscope::BcmapsDir;
CmapFolder find_cmap_folder();

std::expected<std::string, std::string> inspect_pdf_json(Bytes content, const CmapFolder& cmaps);
std::expected<std::string, std::string> inspect_pdf_fonts_json(Bytes content, const CmapFolder& cmaps);

}  // namespace quorvane::convert
