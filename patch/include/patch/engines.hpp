#pragma once
// The patch engines for word-processing, presentation and spreadsheet
// packages, and the batch runners over many documents.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "core/bytes.hpp"
#include "patch/patch_result.hpp"
#include "patch/records.hpp"

namespace quorvane::patch {

// The names selected by a scope, ascending, among `names`.
std::vector<std::string> docx_scope_parts(const std::vector<std::string>& names, DocxScope scope);
std::vector<std::string> pptx_scope_parts(const std::vector<std::string>& names, PptxScope scope);
std::vector<std::string> xlsx_scope_parts(const std::vector<std::string>& names, XlsxScope scope);

// Load every part, apply the patch in its fixed order, write the package.
std::expected<PatchOutput, PatchError> patch_docx(Bytes package, const DocxPatch& patch);
std::expected<PatchOutput, PatchError> patch_pptx(Bytes package, const PptxPatch& patch);
std::expected<PatchOutput, PatchError> patch_xlsx(Bytes package, const XlsxPatch& patch);

// Patch every document with the one record. Sequential on the calling thread
// when fewer than two workers or documents; otherwise on a pool built for the
// call. Each input buffer is released once its document is patched. Results
// keep input order; the first error recorded fails the batch.
using Documents = std::vector<ByteBuffer>;
std::expected<std::vector<PatchOutput>, PatchError> run_docx_batch(Documents documents, const DocxPatch& patch,
                                                                   std::optional<std::uint64_t> workers);
std::expected<std::vector<PatchOutput>, PatchError> run_pptx_batch(Documents documents, const PptxPatch& patch,
                                                                   std::optional<std::uint64_t> workers);
std::expected<std::vector<PatchOutput>, PatchError> run_xlsx_batch(Documents documents, const XlsxPatch& patch,
                                                                   std::optional<std::uint64_t> workers);

// The raw edits of a request, then its core title, then the rewrite.
std::expected<ByteBuffer, PatchError> apply_ooxml_patch(Bytes package, const OoxmlPatchRequest& request);

}  // namespace quorvane::patch
