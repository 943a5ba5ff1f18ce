#pragma once
// Opens a document whose objects are all read through the PDF library, none
// through the reader's own object table: for checks that both roads read the
// same values from the same file.
#include <expected>
#include <string_view>

#include "reader/reader.hpp"

namespace folioscope::detail {

struct LibraryOnlyOpening {
    // As Document::load_borrowed, without a password.
    static std::expected<Document, ReaderError> load_borrowed(std::string_view bytes);
};

}  // namespace folioscope::detail
