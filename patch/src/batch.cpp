// Batches: one patch record applied to many documents, in order on the
// calling thread or on a pool built for the call.
#include "patch/engines.hpp"
#include "core/worker_pool.hpp"

namespace quorvane::patch {

namespace {

// The workers share `patch` by reference, so it has to stay alive and unmodified until the call
// returns. The buffers in `documents` are used up: an entry is empty once its document has been
// handled.
template <class Patch, class Engine>
std::expected<std::vector<PatchOutput>, PatchError> run_batch(Documents documents, const Patch& patch,
                                                              std::optional<std::uint64_t> workers, Engine engine) {
    // Patches one document and releases its buffer at once.
    auto patch_item = [&](std::size_t index) {
        auto result = engine(documents[index], patch);
        // Swapping with a temporary gives the memory back, where clear() would keep the capacity.
        // It must follow the engine call, which reads these bytes. One call touches one index, so
        // workers do not meet on the same entry.
        ByteBuffer().swap(documents[index]);
        return result;
    };
    // Without a requested count the machine's parallelism is used, and that may be unknown too. An
    // unknown count, a count of 0 or 1, or fewer than two documents stays on the calling thread: 8
    // workers for one document build no pool.
    std::optional<std::size_t> count = workers ? std::optional<std::size_t>(*workers) : available_parallelism();
    if (!count || *count < 2 || documents.size() < 2) {
        std::vector<PatchOutput> outputs;
        outputs.reserve(documents.size());
        for (std::size_t i = 0; i < documents.size(); ++i) {
            auto result = patch_item(i);
            // The first failure ends the batch: outputs gathered so far are dropped and later
            // documents are not patched.
            if (!result) return std::unexpected(result.error());
            outputs.push_back(std::move(*result));
        }
        return outputs;
    }
    // The callback turns a failure text from the pool itself into a ThreadPool error, which keeps
    // it apart from an engine's own error.
    return parallel_map<PatchOutput, PatchError>(*count, documents.size(), patch_item,
                                                 [](std::string text) { return PatchError::thread_pool(text); });
}

}  // namespace

std::expected<std::vector<PatchOutput>, PatchError> run_docx_batch(Documents documents, const DocxPatch& patch,
                                                                   std::optional<std::uint64_t> workers) {
    return run_batch(std::move(documents), patch, workers, patch_docx);
}

std::expected<std::vector<PatchOutput>, PatchError> run_pptx_batch(Documents documents, const PptxPatch& patch,
                                                                   std::optional<std::uint64_t> workers) {
    return run_batch(std::move(documents), patch, workers, patch_pptx);
}

std::expected<std::vector<PatchOutput>, PatchError> run_xlsx_batch(Documents documents, const XlsxPatch& patch,
                                                                   std::optional<std::uint64_t> workers) {
    return run_batch(std::move(documents), patch, workers, patch_xlsx);
}

}  // namespace quorvane::patch
