#pragma once
// Reading a whole package into a part map and writing it out again, and the
// document title of the core properties.
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "core/bytes.hpp"
#include "patch/patch_result.hpp"
#include "patch/text_replace.hpp"

namespace quorvane::patch {

// Every entry of the archive, by index (a repeated name keeps the later
// bytes; directory entries become empty parts). Parts larger than the package
// layer's per-part limit, or more bytes in total than its per-package limit,
// are refused as Io errors before they are inflated.
std::expected<PartMap, PatchError> load_parts(Bytes package);

// A new archive with every part in map order, each deflated anew (level 6,
// dated 1980-01-01, Unix mode 0644).
std::expected<ByteBuffer, PatchError> write_parts(const PartMap& parts);

// Sets the dc:title of "docProps/core.xml" to `title` (escaped). An existing
// title element keeps its start tag and attributes and gets the new content;
// without one, the element is added before the closing "</cp:coreProperties>".
std::expected<void, PatchError> write_core_title(PartMap& parts, const std::optional<std::string>& title,
                                                 PatchReport& report);

// Whether the last path segment of `name` has the extension xml, in any case.
bool has_xml_extension(std::string_view name);

}  // namespace quorvane::patch
