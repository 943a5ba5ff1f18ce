/*
 * Looks for "%PDF-" near the start of the input and returns its offset, so leading junk is
 * tolerated. The whole marker must lie within the window, and input that opens with another
 * format's signature is turned away first.
 */
#include "core/pdf_header.hpp"

#include <algorithm>
#include <array>

namespace quorvane {

std::optional<std::size_t> find_pdf_header(std::string_view bytes) {
    static constexpr std::array<std::string_view, 3> other_formats{"PK\x03\x04", "\x89PNG", "\xFF\xD8\xFF"};
    if (std::any_of(other_formats.begin(), other_formats.end(),
                    [&](std::string_view magic) { return bytes.starts_with(magic); }))
        return std::nullopt;
    const std::size_t at = bytes.substr(0, kPdfHeaderWindow).find("%PDF-");
    if (at == std::string_view::npos) return std::nullopt;
    return at;
}

}  // namespace quorvane
