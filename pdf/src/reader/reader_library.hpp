#pragma once
// The part of the reader that talks to the PDF library, behind plain
// functions. The files that include the library's headers are compiled as
// C++17 (its headers do not compile as C++20 with every compiler), so this
// header uses nothing newer; the Document class builds on it.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "reader/pdf_object.hpp"

namespace folioscope::detail {

struct DocumentState;

// Opens the document over `bytes`, which `owner` keeps alive (or, when it is
// null, the caller); null (and `error` set) when the library refuses it.
// Without `object_table`, every object is read through the library.
DocumentState* open_document(std::shared_ptr<const std::string> owner, std::string_view bytes,
                             std::optional<std::string> password, bool object_table, ReaderError& error);
void destroy_document(DocumentState* state);

std::string_view document_bytes(const DocumentState& state);
const std::shared_ptr<const std::string>& document_owner(const DocumentState& state);
const std::optional<std::string>& document_password(const DocumentState& state);
const std::vector<Object>& document_pages(const DocumentState& state);
Object document_trailer(DocumentState& state);
Object document_info(DocumentState& state);
std::optional<Object> document_object(DocumentState& state, ObjectId id);
std::vector<XrefLocation> document_xref_locations(DocumentState& state);
bool document_is_encrypted(DocumentState& state);

// Stream data into `out`; false (and `error` set) on failure.
bool stored_stream(DocumentState& state, const Object& stream, std::string& out, ReaderError& error);
bool decoded_stream(DocumentState& state, const Object& stream, std::string& out, ReaderError& error);
void keep_decoded_stream(DocumentState& state, const Object& stream, std::string decoded);
std::uint64_t decoded_total(const DocumentState& state);
std::optional<ReaderError> object_values_refusal(const DocumentState& state);
void read_with_members_apart(DocumentState& state, const std::function<void()>& read);

}  // namespace folioscope::detail
