#pragma once
// Deciding whether bytes are a PDF at all, before the reader loads them.
#include <expected>
#include <string_view>

#include "core/errors.hpp"

namespace folioscope {

using quorvane::InspectError;

// Succeeds when "%PDF-" lies within the first 1024 bytes, after whatever
// prefix (quorvane::find_pdf_header); otherwise NotPdf with a diagnosis of
// what the bytes look like instead.
std::expected<void, InspectError> check_pdf_header(std::string_view bytes);

}  // namespace folioscope
