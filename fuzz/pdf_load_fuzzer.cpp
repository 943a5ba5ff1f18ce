// libFuzzer target: the PDF header test, loading with its repairs, the page
// detector's operator scan (on the raw input too) and the classification of
// whatever loads.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "load/classify.hpp"
#include "load/load_document.hpp"
#include "reader/check_pdf_header.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace folioscope;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    CharacterSet chars;
    FontNameSet names;
    const ContentScanCounts counts = scan_content_operators(bytes, chars, names);
    // Every counted operator takes at least two bytes of the input.
    if (counts.text_ops > size || counts.font_ops > size || counts.path_ops > size) std::abort();

    if (!check_pdf_header(bytes)) return 0;
    auto loaded = load_pdf_document(bytes);
    if (!loaded) return 0;
    const DocumentClassification result = classify_document(loaded->document, {});
    if (result.confidence < 0.0f || result.confidence > 1.0f) std::abort();
    for (std::uint32_t page : result.pages_needing_ocr) {
        if (page == 0 || page > loaded->page_count) std::abort();
    }
    return 0;
}
