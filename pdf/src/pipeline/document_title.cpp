// The document title from the trailer's Info dictionary.
#include "core/utf8.hpp"
#include "pdf/load/page_stats.hpp"
#include "pdf/pipeline/pdf_analysis.hpp"

namespace folioscope {

namespace {

std::string title_text(std::string_view bytes) {
    if (!bytes.starts_with("\xFE\xFF")) return quorvane::utf8_lossy(bytes);
    const auto units = utf16be_units(bytes.substr(2));
    std::string text;
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char32_t unit = units[i];
        const bool high = unit >= 0xD800 && unit <= 0xDBFF;
        if (high && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            quorvane::append_utf8(text, 0x10000 + ((unit - 0xD800) << 10) + (char32_t{units[i + 1]} - 0xDC00));
            ++i;
        } else {
            quorvane::append_utf8(text, (unit >= 0xD800 && unit <= 0xDFFF) ? char32_t{0xFFFD} : unit);
        }
    }
    return text;
}

}  // namespace

std::optional<std::string> read_document_title(const Document& document) {
    const Object info = document.trailer().get("Info");
    if (!info.is_reference() || !info.is_dictionary()) return std::nullopt;
    const Object title = info.get("Title");
    if (title.is_reference()) return std::nullopt;
    auto bytes = title.as_string();
    if (!bytes) return std::nullopt;
    return title_text(*bytes);
}

}  // namespace folioscope
