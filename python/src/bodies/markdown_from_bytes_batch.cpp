// Body of the module function `markdown_from_bytes_batch`: every document
// goes through the Markdown conversion with the same format and settings, on
// the calling thread or on a pool that lives for this call only.
#include "binding/conversions.hpp"
#include "binding/interpreter_lock.hpp"
#include "binding/render_settings.hpp"
#include "bodies/bodies.hpp"
#include "convert/markdown_batch.hpp"

namespace quorvane::py {

BodyResult markdown_from_bytes_batch_body(const BoundArguments& args) {
    HeldReferences held;  // released last, with the lock held again
    auto contents = to_batch_documents("contents", args.get(0), held);
    if (!contents) return std::unexpected(contents.error());
    auto format = to_optional_text("format", args.get(1));
    if (!format) return std::unexpected(format.error());
    auto workers = to_optional_count("workers", args.get(2));
    if (!workers) return std::unexpected(workers.error());
    auto settings = parse_render_settings(args.extra_keywords());
    if (!settings) return std::unexpected(settings.error());
    // workers=None and workers=0 both mean the machine's parallelism.
    std::uint64_t threads = convert::batch_threads(*workers);
    const auto cmaps = convert::find_cmap_folder();

    auto outcome =
        without_interpreter_lock([&] { return convert::markdown_batch(*contents, *format, settings->options, threads, cmaps); });
    if (!outcome) return library_error_to_value_error(std::move(outcome.error()));
    return to_python_text_list(*outcome);
}

}  // namespace quorvane::py
