#pragma once
// Where a PDF file's "%PDF-" marker lies, for format recognition and for
// loading alike.
#include <cstddef>
#include <optional>
#include <string_view>

namespace quorvane {

// The marker must lie wholly within this many leading bytes.
inline constexpr std::size_t kPdfHeaderWindow = 1024;

// The offset of the first "%PDF-" that lies wholly within the first 1024
// bytes. Whatever comes before it (a byte-order mark and blanks, or a
// converter's banner or a mail header) is passed over, as common readers
// do, unless the bytes start with the signature of another format (a ZIP
// archive, a PNG or a JPEG image), whose data may hold the marker by chance.
std::optional<std::size_t> find_pdf_header(std::string_view bytes);

}  // namespace quorvane
