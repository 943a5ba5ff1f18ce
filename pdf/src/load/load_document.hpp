#pragma once
// Loading bytes that are a PDF (reader/check_pdf_header.hpp decides that)
// through the reader with a few repaired second chances: bare structure-type names get
// their "/", encrypted files are retried with the empty password, a cut end
// marker is completed and a blank prefix before the header is dropped.
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/errors.hpp"
#include "reader/reader.hpp"

namespace folioscope {

using quorvane::InspectError;

// A loaded document and the number of pages in its page list at load time.
struct LoadedDocument {
    Document document;
    std::uint32_t page_count = 0;
};

// Loads bytes that passed `check_pdf_header` (the test is not repeated). The
// document reads `bytes` in place: they must outlive it.
// When the first load fails, repaired copies get a second chance: a
// completed end marker, and the bytes from the header on when a prefix
// stands before it.
std::expected<LoadedDocument, InspectError> load_pdf_document(std::string_view bytes);
// A temporary would be gone before the document that reads it.
std::expected<LoadedDocument, InspectError> load_pdf_document(std::string&& bytes) = delete;

// One load without a password, and one more with the empty password when the
// first fails for encryption; the outcome of the last attempt.
std::expected<Document, ReaderError> load_with_password_retry(std::shared_ptr<const std::string> bytes);
// The same over bytes the caller keeps alive while the document lives.
std::expected<Document, ReaderError> load_borrowed_with_password_retry(std::string_view bytes);

// A copy with "/" inserted before bare standard structure-type names after
// "/S " in tagged files, or none when nothing needed repair (no copy made).
std::optional<std::string> repair_structure_type_names(std::string_view bytes);

// A copy whose end marker "%%EO" is completed to "%%EOF", or none.
std::optional<std::string> repair_eof_marker(std::string_view bytes);

// Appends `buffer` when present and different from `first_load` and from
// every candidate already listed.
void push_candidate(std::vector<std::string>& candidates, std::optional<std::string> buffer,
                    std::string_view first_load);

InspectError map_load_error(ReaderError error);

}  // namespace folioscope
