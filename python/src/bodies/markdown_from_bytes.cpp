// Body of the module function `markdown_from_bytes`.
#include "binding/conversions.hpp"
#include "binding/interpreter_lock.hpp"
#include "binding/render_settings.hpp"
#include "bodies/bodies.hpp"
#include "convert/document_conversions.hpp"

namespace quorvane::py {

BodyResult markdown_from_bytes_body(const BoundArguments& args) {
    HeldReferences held;
    auto content = to_document("content", args.get(0), held);
    if (!content) return std::unexpected(content.error());
    auto format = to_optional_text("format", args.get(1));
    if (!format) return std::unexpected(format.error());
    auto settings = parse_render_settings(args.extra_keywords());
    if (!settings) return std::unexpected(settings.error());

    const auto cmaps = convert::find_cmap_folder();
    // The format name is read, or the content sniffed, inside the
    // conversion, with the lock released.
    auto markdown = without_interpreter_lock(
        [&] { return convert::markdown(*content, *format, settings->options, settings->force_extract, cmaps); });
    if (!markdown) return library_error_to_value_error(std::move(markdown.error()));
    return to_python_text(*markdown);
}

}  // namespace quorvane::py
