#pragma once
// Office files that are not ZIP archives at all: the OLE compound file that
// holds a legacy binary document (.doc, .xls, .ppt) or the encrypted form of
// an Office Open XML package. Neither is read; recognising them lets the
// archive reader say what the file is instead of that it is a broken ZIP.
#include <optional>
#include <string>

#include "core/bytes.hpp"

namespace quorvane::zip {

// The reason an OLE compound file cannot be read, or none when the bytes do
// not begin with the compound file signature.
std::optional<std::string> compound_file_refusal(Bytes bytes);

}  // namespace quorvane::zip
