// Keeping inflated object streams for their next reader.
#include "inflated_object_streams.hpp"

#include <utility>

#include "core/limits.hpp"

namespace folioscope::detail {

void InflatedObjectStreams::keep(std::uint32_t number, std::string_view stored,
                                 std::shared_ptr<const std::string> inflated) {
    // kept_bytes_ grows by data that passed this test and drops only to zero, so it stays within
    // the cap and the unsigned subtraction cannot wrap.
    if (!keeping_ || !inflated || inflated->size() > quorvane::limits::pdf_kept_object_stream_bytes - kept_bytes_) return;
    if (find(number, stored)) return;
    kept_bytes_ += inflated->size();
    streams_.emplace(number, Entry{stored, std::move(inflated)});
}

void InflatedObjectStreams::stop_keeping() {
    streams_.clear();
    kept_bytes_ = 0;
    keeping_ = false;
}

std::shared_ptr<const std::string> InflatedObjectStreams::find(std::uint32_t number, std::string_view stored) const {
    const auto [first, last] = streams_.equal_range(number);
    // Several entries can share a number, so the contents of the stored bytes decide; a number
    // known with other bytes gives null, like an unknown one.
    for (auto entry = first; entry != last; ++entry) {
        if (entry->second.stored == stored) return entry->second.inflated;
    }
    return nullptr;
}

}  // namespace folioscope::detail
