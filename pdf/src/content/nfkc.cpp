#include "content/nfkc.hpp"

#include <unicode/bytestream.h>
#include <unicode/normalizer2.h>

#include "core/utf8.hpp"

namespace folioscope {
namespace {

bool is_plain_ascii(std::string_view text) {
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

// The lam-alef ligatures U+FEF5 to U+FEFC (isolated and final forms of lam
// with alef madda, alef hamza above, alef hamza below and plain alef) in
// UTF-8: EF BB B5 to EF BB BC. Their alefs, in the same order.
constexpr unsigned char kLigatureLast[] = {0xB5, 0xBC};
constexpr const char* kLigatureAlefs[] = {"\xD8\xA2", "\xD8\xA3", "\xD8\xA5", "\xD8\xA7"};
constexpr std::string_view kLam = "\xD9\x84";

std::string lam_alef_in_visual_order(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto third = i + 2 < text.size() ? static_cast<unsigned char>(text[i + 2]) : 0;
        if (third >= kLigatureLast[0] && third <= kLigatureLast[1] && static_cast<unsigned char>(text[i]) == 0xEF &&
            static_cast<unsigned char>(text[i + 1]) == 0xBB) {
            out += kLigatureAlefs[(third - kLigatureLast[0]) / 2];
            out += kLam;
            i += 2;
            continue;
        }
        out += text[i];
    }
    return out;
}

}  // namespace

std::string nfkc_normalize_shown(std::string text) {
    if (is_plain_ascii(text)) return text;
    if (text.find("\xEF\xBB") != std::string::npos) text = lam_alef_in_visual_order(text);
    return nfkc_normalize(std::move(text));
}

std::string nfkc_normalize(std::string text) {
    // ASCII without controls is its own NFKC form: the common case skips ICU
    // and keeps the string it was given.
    if (is_plain_ascii(text)) return text;
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* normalizer = icu::Normalizer2::getNFKCInstance(status);
    const bool valid = quorvane::is_valid_utf8(text);
    if (U_FAILURE(status) || normalizer == nullptr) return valid ? text : quorvane::utf8_lossy(text);
    if (valid) {
        // Most text is already in its NFKC form: it is kept as it is.
        const icu::StringPiece piece(text.data(), static_cast<int32_t>(text.size()));
        if (normalizer->isNormalizedUTF8(piece, status) && U_SUCCESS(status)) return text;
        status = U_ZERO_ERROR;
    }
    const std::string checked = valid ? std::move(text) : quorvane::utf8_lossy(text);
    std::string out;
    out.reserve(checked.size());
    icu::StringByteSink<std::string> sink(&out);
    normalizer->normalizeUTF8(0, icu::StringPiece(checked.data(), static_cast<int32_t>(checked.size())), sink,
                              nullptr, status);
    if (U_FAILURE(status)) return checked;
    return out;
}

}  // namespace folioscope
