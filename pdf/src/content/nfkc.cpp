#include "pdf/content/nfkc.hpp"

#include <unicode/bytestream.h>
#include <unicode/normalizer2.h>

#include "core/utf8.hpp"

namespace folioscope {

std::string nfkc_normalize(std::string_view text) {
    // ASCII without controls is its own NFKC form: the common case skips ICU.
    bool plain_ascii = true;
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            plain_ascii = false;
            break;
        }
    }
    if (plain_ascii) return std::string(text);
    const std::string valid = quorvane::utf8_lossy(text);
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* normalizer = icu::Normalizer2::getNFKCInstance(status);
    if (U_FAILURE(status) || normalizer == nullptr) return valid;
    std::string out;
    icu::StringByteSink<std::string> sink(&out);
    normalizer->normalizeUTF8(0, icu::StringPiece(valid.data(), static_cast<int32_t>(valid.size())), sink, nullptr,
                              status);
    if (U_FAILURE(status)) return valid;
    return out;
}

}  // namespace folioscope
