#pragma once
// Object streams inflated once while a document loads. The value budget
// inflates each object stream the library opens, to count its members; the
// reader that gives members to the library alone at load needs the same
// bytes next. The budget keeps what it inflated here, and that reader takes
// the inflated bytes when they were inflated from exactly the stored bytes
// it holds: the same input gives the same output, so nothing read changes,
// only the work.
//
// Only unencrypted data is kept (the stored bytes are then the file's own),
// within a cap of kept bytes, and only until loading ends: a stream kept
// past it would be held for readers that may never come, while the
// library's own objects grow. Used by files compiled as C++17 (see
// reader_library.hpp), so this header stays within it.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace folioscope::detail {

class InflatedObjectStreams {
public:
    // Keeps `inflated`, the data of object stream `number` whose stored bytes
    // are `stored` (a view into the document's input, which outlives this).
    // Passed over when it would take the kept bytes past their cap, or when
    // the stream is kept already.
    void keep(std::uint32_t number, std::string_view stored, std::shared_ptr<const std::string> inflated);

    // The inflated data of object stream `number` when the bytes kept for it
    // were inflated from the same stored bytes; null otherwise.
    std::shared_ptr<const std::string> find(std::uint32_t number, std::string_view stored) const;

    std::size_t kept_bytes() const { return kept_bytes_; }

    // Drops every kept stream and keeps none from now on.
    void stop_keeping();

private:
    struct Entry {
        std::string_view stored;
        std::shared_ptr<const std::string> inflated;
    };
    // By object number; an update of the file may hold another stream under
    // the same number, which its stored bytes tell apart.
    std::unordered_multimap<std::uint32_t, Entry> streams_;
    std::size_t kept_bytes_ = 0;
    bool keeping_ = true;
};

}  // namespace folioscope::detail
