/*
 * Turns error records into message text by switching on their kind, mostly as a fixed prefix
 * followed by the record's own message. pdf_error_text hands inspection failures to
 * inspect_error_text, so both give the same wording. as_document_error changes a record's kind,
 * and with it the prefix the record will get later.
 */
#include "core/errors.hpp"

namespace quorvane {

std::string package_error_text(const PackageError& error) {
    switch (error.kind) {
        case PackageError::Kind::Zip: return "ZIP error: " + error.message;
        case PackageError::Kind::Io: return "IO error: " + error.message;
        case PackageError::Kind::Xml: return "XML parse error: " + error.message;
        case PackageError::Kind::MissingPart: return "Missing required part: " + error.message;
        case PackageError::Kind::Write: return "Write error: " + error.message;
        case PackageError::Kind::Json: return "JSON error: " + error.message;
    }
    // Reached when kind holds none of the values above; the text is then empty.
    return {};
}

std::string inspect_error_text(const InspectError& error) {
    switch (error.kind) {
        case InspectError::Kind::Io: return "IO error: " + error.message;
        case InspectError::Kind::Parse: return "PDF parsing error: " + error.message;
        // The kind alone fixes the text here and in the next case; error.message is left out.
        case InspectError::Kind::Encrypted: return "PDF is encrypted";
        case InspectError::Kind::InvalidStructure: return "Invalid PDF structure";
        case InspectError::Kind::NotPdf: return "Not a PDF: " + error.message;
    }
    return {};
}

std::string pdf_error_text(const PdfError& error) {
    switch (error.kind) {
        case PdfError::Kind::Inspect: return inspect_error_text(error.inspect);
        case PdfError::Kind::Object: return error.message;
        case PdfError::Kind::Json: return "JSON serialization error: " + error.message;
    }
    return {};
}

// A Write error "x" would read "Write error: x", and after this call reads "XML parse error: x";
// other kinds come back unchanged.
PackageError as_document_error(PackageError error) {
    if (error.kind == PackageError::Kind::Write) error.kind = PackageError::Kind::Xml;
    return error;
}

}  // namespace quorvane
