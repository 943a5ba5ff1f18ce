#pragma once
// Many documents to Markdown with one format and one set of render options,
// on the calling thread or on a pool that lives for one call only.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "convert/cmap_folder.hpp"
#include "core/bytes.hpp"
#include "markdown/render_options.hpp"

namespace quorvane::convert {

// A document of a batch: bytes that the caller keeps alive and unchanged for
// the whole call, read in place, or a copy that the batch owns.
using BatchDocument = std::variant<Bytes, ByteBuffer>;

// The threads a batch asks for: the caller's count, or the machine's
// parallelism when none or 0 is given.
std::uint64_t batch_threads(std::optional<std::uint64_t> workers);

// The Markdown texts in input order, or the first error's text. Each
// document is let go as soon as it is converted (a copy is freed then).
// Fewer than two threads or documents convert in order on the calling thread.
std::expected<std::vector<std::string>, std::string> markdown_batch(std::vector<BatchDocument>& documents,
                                                                    const std::optional<std::string>& format_name,
                                                                    const RenderOptions& options,
                                                                    std::uint64_t threads, const CmapFolder& cmaps);

}  // namespace quorvane::convert
