#pragma once
// Fuzz inputs for the package readers, in a form that mutations reach: the
// parts of a package as blocks of text, each opened by a line
// "@@@ <part name>", built into a ZIP archive (stored entries) before a reader
// sees it. Mutating compressed, checksummed archive bytes directly stops at
// the archive layer almost every time; the archive layer has its own target.
//
//   @@@ [Content_Types].xml
//   <?xml ...?><Types ...>...</Types>
//   @@@ word/document.xml
//   <w:document ...>...</w:document>
//
// fuzz/make_seeds.py writes the corpus's packages in this form.
#include <cstddef>
#include <string_view>

#include "core/bytes.hpp"
#include "core/zip.hpp"

namespace quorvane::fuzz {

inline constexpr std::string_view kPartMarker = "@@@ ";
inline constexpr std::size_t kMaxParts = 512;

// The archive of the parts; a repeated name keeps its first part. Text before
// the first marker is ignored.
inline ByteBuffer package_from_parts(std::string_view input) {
    zip::Writer writer;
    std::size_t at = input.starts_with(kPartMarker) ? 0 : input.find(std::string("\n").append(kPartMarker));
    if (at != std::string_view::npos && at != 0) ++at;  // past the line feed
    for (std::size_t parts = 0; at != std::string_view::npos && parts < kMaxParts; ++parts) {
        std::size_t name_start = at + kPartMarker.size();
        std::size_t name_end = input.find('\n', name_start);
        if (name_end == std::string_view::npos) break;
        std::string_view name = input.substr(name_start, name_end - name_start);
        std::size_t next = input.find(std::string("\n").append(kPartMarker), name_end);
        std::size_t content_end = next == std::string_view::npos ? input.size() : next;
        std::string_view content =
            content_end > name_end ? input.substr(name_end + 1, content_end - name_end - 1) : std::string_view{};
        (void)writer.add(name, as_bytes(content), zip::EntryOptions{.method = zip::Method::Stored});
        at = next == std::string_view::npos ? next : next + 1;
    }
    auto archive = std::move(writer).finish();
    return archive ? std::move(*archive) : ByteBuffer{};
}

}  // namespace quorvane::fuzz
