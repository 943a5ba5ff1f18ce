#pragma once
// The DOCX reader: the bytes of a WordprocessingML package to a document IR of
// kind Docx, one section per story part (the body, each header and footer
// part, the footnotes and the endnotes), with the comments anchored in each and
// the core, extended and custom document properties.
#include <expected>
#include <string>

#include "core/bytes.hpp"
#include "core/errors.hpp"
#include "core/ir.hpp"
#include "core/package.hpp"

namespace quorvane {

// The whole conversion. Any failure ends it with no partial result.
std::expected<DocumentIr, PackageError> extract_docx(Bytes content);
// The same, from a package the caller has already opened.
std::expected<DocumentIr, PackageError> extract_docx(Package& package);

// `extract_docx` written as the compact IR JSON.
std::expected<std::string, PackageError> docx_to_ir_json(Bytes content);

}  // namespace quorvane
