// libFuzzer target: the whole analysis of a PDF file (loading, classification,
// extraction, structure tree, Markdown and its checks) as the document IR,
// with and without forced extraction, and the fonts report.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "pdf/pipeline/fonts_report.hpp"
#include "pdf/pipeline/pdf_to_ir.hpp"

namespace {

void check_diagnostics(const quorvane::PdfDiagnostics& diagnostics) {
    const auto& pages = diagnostics.pages_needing_ocr;
    if (!std::is_sorted(pages.begin(), pages.end())) std::abort();
    if (std::adjacent_find(pages.begin(), pages.end()) != pages.end()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (const bool force : {false, true}) {
        auto document = folioscope::pdf_to_document_ir(bytes, force, std::nullopt);
        if (!document) return 0;
        if (!document->pdf) std::abort();
        check_diagnostics(document->pdf->diagnostics);
    }
    auto report = folioscope::inspect_fonts(bytes, std::nullopt);
    if (report) check_diagnostics(report->diagnostics);
    return 0;
}
