// The document title from the trailer's Info dictionary.
#include "load/text_strings.hpp"
#include "pipeline/pdf_analysis.hpp"

namespace folioscope {

// The title is a PDF text string: UTF-16BE or UTF-8 after their byte-order
// marks, PDFDocEncoding otherwise.
std::optional<std::string> read_document_title(const Document& document) {
    const Object info = document.info();
    if (!info.is_reference() || !info.is_dictionary()) return std::nullopt;
    const Object title = info.get("Title");
    if (title.is_reference()) return std::nullopt;
    auto bytes = title.as_string();
    if (!bytes) return std::nullopt;
    return decode_text_string(*bytes);
}

}  // namespace folioscope
