// Body of the module function `markdown_from_bytes_batch`: every document
// goes through the Markdown pipeline with the same format and settings, on
// the calling thread or on a pool that lives for this call only.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "binding/conversions.hpp"
#include "binding/interpreter_lock.hpp"
#include "binding/render_settings.hpp"
#include "bodies/bodies.hpp"
#include "bodies/pdf_reader_hook.hpp"
#include "core/worker_pool.hpp"
#include "markdown/pipeline_markdown.hpp"

namespace quorvane::py {

namespace {

using MarkdownList = std::expected<std::vector<std::string>, std::string>;

// What every conversion of one batch shares, read-only.
struct BatchJob {
    std::vector<ByteBuffer>& documents;
    const std::optional<std::string>& format;
    const RenderOptions& options;

    // force_extract is accepted by the batch but never applied.
    std::expected<std::string, std::string> convert(std::size_t index) const {
        auto markdown = render_markdown_from_bytes(Bytes(documents[index]), format, options, false,
                                                   pdf_document_reader());
        ByteBuffer().swap(documents[index]);  // the copy is no longer needed
        return markdown;
    }
};

// In input order on the calling thread; the first failure ends the loop.
MarkdownList convert_in_order(const BatchJob& job) {
    std::vector<std::string> results;
    results.reserve(job.documents.size());
    for (std::size_t i = 0; i < job.documents.size(); ++i) {
        auto markdown = job.convert(i);
        if (!markdown) return std::unexpected(std::move(markdown.error()));
        results.push_back(std::move(*markdown));
    }
    return results;
}

MarkdownList convert_in_parallel(const BatchJob& job, std::uint64_t threads) {
    std::size_t count = job.documents.size();
    std::size_t pool_threads = static_cast<std::size_t>(std::min<std::uint64_t>(threads, count));
    return parallel_map<std::string, std::string>(
        pool_threads, count, [&job](std::size_t index) { return job.convert(index); },
        [](std::string text) { return text; });
}

}  // namespace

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
    std::uint64_t parallelism = available_parallelism().value_or(1);

    BatchJob job{*contents, *format, *options};
    auto outcome = without_interpreter_lock([&]() -> MarkdownList {
        // workers=None and workers=0 both mean the machine's parallelism.
        std::uint64_t threads = (*workers && **workers != 0) ? **workers : parallelism;
        if (threads < 2 || job.documents.size() < 2) return convert_in_order(job);
        return convert_in_parallel(job, threads);
    });
    if (!outcome) return library_error_to_value_error(std::move(outcome.error()));
    return to_python_text_list(*outcome);
}

}  // namespace quorvane::py
