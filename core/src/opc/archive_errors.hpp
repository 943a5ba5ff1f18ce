#pragma once
// How the archive layer's errors appear as package errors: failures while
// reading an entry's data are I/O errors, everything else a ZIP error.
#include "core/errors.hpp"
#include "core/zip.hpp"

namespace quorvane {

inline PackageError to_opc_error(const zip::ZipError& error) {
    if (error.kind == zip::ZipError::Kind::Data) return PackageError::io(error.detail);
    return PackageError::zip(error.text());
}

}  // namespace quorvane
