#include "tables/page_body_size.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace folioscope {

namespace {

// A page's own size counts from this many bytes of text, set at least this
// share of them in one size, over this multiple of the document's body size
// (the upper end of the body band of the alignment pass).
constexpr std::size_t kMinPageTextBytes = 200;
constexpr float kMinDominantShare = 0.6f;
constexpr float kMinLargerFactor = 1.05f;

}  // namespace

float page_body_size(const PageTextSizes& page, float document_body_size) {
    const SizeHistogram& text_by_size = page.text_bytes;
    const std::uint64_t total = text_by_size.total;
    if (total < kMinPageTextBytes) return document_body_size;
    const std::optional<std::int32_t> dominant = text_by_size.most_frequent();
    if (!dominant) return document_body_size;
    const std::uint64_t most = text_by_size.weight_of(*dominant);
    const float size = size_of_key(*dominant);
    if (static_cast<float>(most) < kMinDominantShare * static_cast<float>(total)) return document_body_size;
    return size > kMinLargerFactor * document_body_size ? size : document_body_size;
}

}  // namespace folioscope
