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

}  // namespace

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
