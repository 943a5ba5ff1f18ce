#include "convert/markdown_batch.hpp"

#include <algorithm>
#include <numeric>

#include "convert/document_conversions.hpp"
#include "core/file_format.hpp"
#include "core/worker_pool.hpp"

namespace quorvane::convert {

namespace {

using MarkdownList = std::expected<std::vector<std::string>, std::string>;

Bytes bytes_of(const BatchDocument& document) {
    return std::visit([](const auto& bytes) { return Bytes(bytes); }, document);
}

// What every conversion of one batch shares, read-only.
struct BatchJob {
    std::vector<BatchDocument>& documents;
    const std::optional<std::string>& format;
    const RenderOptions& options;
    const CmapFolder& cmaps;

    // force_extract is accepted by the batch but never applied. A failure
    // names the document by its position in the input, counted from 1.
    TextResult convert(std::size_t index) const {
        auto text = markdown(bytes_of(documents[index]), format, options, false, cmaps);
        documents[index] = Bytes();  // a copy is freed here
        if (!text) return std::unexpected("document " + std::to_string(index + 1) + ": " + text.error());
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

// The documents' indices, largest first (ties in input order): the pool
// hands out the long conversions first, so no long one starts last and
// keeps a single thread busy while the others are idle.
std::vector<std::size_t> largest_first(const std::vector<BatchDocument>& documents) {
    std::vector<std::size_t> order(documents.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return bytes_of(documents[a]).size() > bytes_of(documents[b]).size();
    });
    return order;
}

MarkdownList convert_in_parallel(const BatchJob& job, std::uint64_t threads) {
    std::size_t count = job.documents.size();
    std::size_t pool_threads = static_cast<std::size_t>(std::min<std::uint64_t>(threads, count));
    const std::vector<std::size_t> order = largest_first(job.documents);
    auto in_pool_order = parallel_map<std::string, std::string>(
        pool_threads, count, [&](std::size_t position) { return job.convert(order[position]); },
        [](std::string text) { return text; });
    if (!in_pool_order) return in_pool_order;
    std::vector<std::string> results(count);
    for (std::size_t position = 0; position < count; ++position) {
        results[order[position]] = std::move((*in_pool_order)[position]);
    }
    return results;
}

}  // namespace

std::uint64_t batch_threads(std::optional<std::uint64_t> workers) {
    if (workers && *workers != 0) return *workers;
    return available_parallelism().value_or(1);
}

MarkdownList markdown_batch(std::vector<BatchDocument>& documents, const std::optional<std::string>& format_name,
                            const RenderOptions& options, std::uint64_t threads, const CmapFolder& cmaps) {
    // A format name that names no format fails the call, not a document.
    if (!documents.empty() && format_name && !format_from_name(*format_name))
        return std::unexpected(std::string(kUnknownFormatNameMessage));
    BatchJob job{documents, format_name, options, cmaps};
    if (threads < 2 || documents.size() < 2) return convert_in_order(job);
    return convert_in_parallel(job, threads);
}

}  // namespace quorvane::convert
