// Body of the module function `markdown_from_bytes_batch`.
#include "binding/conversions.hpp"
#include "binding/interpreter_lock.hpp"
#include "binding/render_settings.hpp"
#include "bodies/bodies.hpp"

namespace quorvane::py {

BodyResult markdown_from_bytes_batch_body(const BoundArguments& args) {
    auto contents = to_documents("contents", args.get(0));
    if (!contents) return std::unexpected(contents.error());
    auto format = to_optional_text("format", args.get(1));
    if (!format) return std::unexpected(format.error());
    auto workers = to_optional_count("workers", args.get(2));
    if (!workers) return std::unexpected(workers.error());
    auto settings = parse_render_settings(args.extra_keywords());
    if (!settings) return std::unexpected(settings.error());
    auto options = parse_markdown_style(*settings);
    if (!options) return std::unexpected(options.error());
    return not_available("markdown_from_bytes_batch");
}

}  // namespace quorvane::py
