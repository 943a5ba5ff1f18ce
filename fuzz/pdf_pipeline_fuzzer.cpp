// libFuzzer target: the whole PDF road of the module on a mutated PDF: the
// Markdown in both profiles (forced extraction too, so scans reach the
// text passes), the IR JSON and the fonts report. Each call gives its text
// or an error message; Markdown opens with the marker comment, the IR is
// valid JSON, and the OCR page lists are sorted without repeats.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "convert/document_conversions.hpp"
#include "json_check.hpp"
#include "office_harnesses.hpp"
#include "pdf/pipeline/fonts_report.hpp"

namespace {

void check_ocr_pages(const std::vector<std::uint64_t>& pages) {
    quorvane::fuzz::check(std::is_sorted(pages.begin(), pages.end()));
    quorvane::fuzz::check(std::adjacent_find(pages.begin(), pages.end()) == pages.end());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quorvane;
    static const convert::CmapFolder cmaps = convert::find_cmap_folder();
    const Bytes content(data, size);
    const std::optional<std::string> pdf("pdf");
    for (bool force_extract : {false, true}) {
        for (const RenderOptions& options : {RenderOptions{}, fuzz::kHumanOptions}) {
            auto markdown = convert::markdown(content, pdf, options, force_extract, cmaps);
            if (!markdown) {
                fuzz::check(!markdown.error().empty());
                return 0;  // an unreadable document fails alike in every mode
            }
            fuzz::check(markdown->starts_with("<!-- quorvane: kind=pdf"));
        }
    }
    auto input = convert::choose_input(content, pdf);
    fuzz::check(input.has_value());
    auto json = convert::ir_json(content, *input, cmaps);
    fuzz::check(json ? fuzz::is_valid_json(*json) : !json.error().empty());
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto report = folioscope::inspect_fonts(bytes, cmaps);
    if (report) check_ocr_pages(report->diagnostics.pages_needing_ocr);
    return 0;
}
