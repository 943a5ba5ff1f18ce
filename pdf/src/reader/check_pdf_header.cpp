// The header test, and the diagnosis of input that is not a PDF.
#include <algorithm>
#include <array>

#include "core/pdf_header.hpp"
#include "check_pdf_header.hpp"
#include "pdf_bytes.hpp"

namespace folioscope {
namespace {

constexpr std::size_t printable_window = 512;

// Only `text` is folded, so `prefix` has to be given in lower case: "<HTML" matches "<html". The
// size test comes first because std::equal reads as many characters of `text` as `prefix` has.
bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char p, char t) {
               return p == ascii_lower(t);
           });
}

bool starts_with_bytes(std::string_view text, std::string_view prefix) { return text.starts_with(prefix); }

// Expects `t` to begin with "<", as diagnose ensures. HTML is tried first, since its tags would
// also pass for XML.
std::optional<std::string_view> markup_diagnosis(std::string_view t) {
    static constexpr std::array<std::string_view, 3> html_tags{"<html", "<head", "<body"};
    const bool html = starts_with_ignoring_case(t, "<!doctype html") ||
                      std::any_of(html_tags.begin(), html_tags.end(),
                                  [&](std::string_view tag) { return starts_with_ignoring_case(t, tag); });
    if (html) return "file appears to be HTML";
    // Text opening with "<%" is neither kind, and the empty result sends diagnose on to the
    // signature and text tests. A lone "<" still counts as XML.
    if (t.size() >= 2 && t[1] == '%') return std::nullopt;
    return "file appears to be XML";
}

std::string_view signature_or_text_diagnosis(std::string_view bytes) {
    struct Signature {
        std::string_view magic;
        std::string_view diagnosis;
    };
    static constexpr std::array<Signature, 3> signatures{{
        {"\x89PNG", "file appears to be a PNG image"},
        {"\xFF\xD8\xFF", "file appears to be a JPEG image"},
        {"PK\x03\x04", "file appears to be a ZIP archive (possibly an Office document)"},
    }};
    for (const Signature& signature : signatures) {
        if (starts_with_bytes(bytes, signature.magic)) return signature.diagnosis;
    }
    const std::string_view head = bytes.substr(0, printable_window);
    const auto printable = std::count_if(head.begin(), head.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return (b >= 0x21 && b <= 0x7E) || is_pdf_blank(c);
    });
    // The share must be strictly above three quarters: of a full 512-byte window, 384 printable
    // bytes are too few and 385 are enough. Bytes of non-ASCII characters count against it.
    if (static_cast<std::size_t>(printable) > (3 * head.size()) / 4) return "file appears to be plain text";
    return "file is not a PDF";
}

std::string_view diagnose(std::string_view bytes) {
    const std::string_view t = skip_blanks(without_bom(bytes));
    if (!t.empty() && t.front() == '<') {
        if (auto markup = markup_diagnosis(t)) return *markup;
    } else if (!t.empty() && (t.front() == '{' || t.front() == '[')) {
        return "file appears to be JSON";
    }
    // Takes the original bytes, not `t`, so a signature matches only at the very start of the
    // input.
    return signature_or_text_diagnosis(bytes);
}

}  // namespace

std::expected<void, InspectError> check_pdf_header(std::string_view bytes) {
    if (bytes.empty()) return std::unexpected(InspectError::not_pdf("file is empty"));
    // The diagnosis runs only when no header is found, so it words the error and never decides
    // acceptance.
    if (quorvane::find_pdf_header(bytes)) return {};
    return std::unexpected(InspectError::not_pdf(std::string(diagnose(bytes))));
}

}  // namespace folioscope
