#include "convert/markdown_batch.hpp"

#include <algorithm>

#include "convert/document_conversions.hpp"
#include "core/worker_pool.hpp"

namespace quorvane::convert {

namespace {

using MarkdownList = std::expected<std::vector<std::string>, std::string>;

// What every conversion of one batch shares, read-only.
struct BatchJob {
    std::vector<ByteBuffer>& documents;
    const std::optional<std::string>& format;
    const RenderOptions& options;
    const CmapFolder& cmaps;

    // force_extract is accepted by the batch but never applied.
    TextResult convert(std::size_t index) const {
        auto text = markdown(Bytes(documents[index]), format, options, false, cmaps);
        ByteBuffer().swap(documents[index]);  // the copy is no longer needed
        return text;
    }
};

// In input order on the calling thread; the first failure ends the loop.
MarkdownList convert_in_order(const BatchJob& job) {
    std::vector<std::string> results;
    results.reserve(job.documents.size());
    for (std::size_t i = 0; i < job.documents.size(); ++i) {
        auto text = job.convert(i);
        if (!text) return std::unexpected(std::move(text.error()));
        results.push_back(std::move(*text));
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

std::uint64_t batch_threads(std::optional<std::uint64_t> workers) {
    if (workers && *workers != 0) return *workers;
    return available_parallelism().value_or(1);
}

MarkdownList markdown_batch(std::vector<ByteBuffer>& documents, const std::optional<std::string>& format_name,
                            const RenderOptions& options, std::uint64_t threads, const CmapFolder& cmaps) {
    BatchJob job{documents, format_name, options, cmaps};
    if (threads < 2 || documents.size() < 2) return convert_in_order(job);
    return convert_in_parallel(job, threads);
}

}  // namespace quorvane::convert
