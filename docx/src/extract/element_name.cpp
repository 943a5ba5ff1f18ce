#include "extract/docx_parts.hpp"

namespace quorvane::docx {

std::string_view element_name(const xml::Event& event) {
    std::string_view local = event.local_name();
    // Names are plain ASCII in every real part; only a non-ASCII name needs
    // the UTF-8 check.
    for (char c : event.name) {
        if (static_cast<unsigned char>(c) >= 0x80) return is_valid_utf8(event.name) ? local : std::string_view{};
    }
    return local;
}

}  // namespace quorvane::docx
