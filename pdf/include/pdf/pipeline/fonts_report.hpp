#pragma once
// The fonts report: every font of a document under one name with its subset
// tag removed, the names and resource names it is stored under, the pages it
// is used on and how many extracted text items show it, beside the
// document's diagnostics.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "core/errors.hpp"
#include "core/ir.hpp"
#include "pdf/cmap/bcmaps_dir.hpp"

namespace folioscope {

using quorvane::PdfDiagnostics;
using quorvane::PdfError;

struct FontReportEntry {
    std::string font_name;                    // normalised; unique in the report
    std::vector<std::string> raw_font_names;  // ascending byte order
    std::vector<std::string> resource_names;  // ascending byte order
    std::vector<std::uint32_t> pages;         // ascending
    std::uint64_t text_item_count = 0;        // items whose trimmed text is not empty
};

struct FontsReport {
    PdfDiagnostics diagnostics;
    std::vector<FontReportEntry> fonts;  // most used first, then by name
};

std::expected<FontsReport, PdfError> inspect_fonts(std::string_view bytes, const BcmapsDir& bcmaps);

}  // namespace folioscope
