#include "core/errors.hpp"

namespace quorvane {

namespace {

// The texts shared by the package, document and ooxml errors, by kind order
// Zip, Io, Xml, MissingPart.
constexpr const char* kPackagePrefixes[] = {"ZIP error: ", "IO error: ", "XML parse error: ",
                                            "Missing required part: "};

}  // namespace

std::string opc_error_text(const OpcError& error) {
    if (error.kind == OpcError::Kind::Write) return "Write error: " + error.message;
    return kPackagePrefixes[static_cast<int>(error.kind)] + error.message;
}

std::string document_error_text(const DocumentError& error) {
    if (error.kind == DocumentError::Kind::Json) return "JSON error: " + error.message;
    return kPackagePrefixes[static_cast<int>(error.kind)] + error.message;
}

std::string ooxml_error_text(const OoxmlError& error) {
    return kPackagePrefixes[static_cast<int>(error.kind)] + error.message;
}

std::string inspect_error_text(const InspectError& error) {
    switch (error.kind) {
        case InspectError::Kind::Io: return "IO error: " + error.message;
        case InspectError::Kind::Parse: return "PDF parsing error: " + error.message;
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

DocumentError to_document_error(OpcError error) {
    if (error.kind == OpcError::Kind::Write) return DocumentError::xml(std::move(error.message));
    return {static_cast<DocumentError::Kind>(error.kind), std::move(error.message)};
}

OoxmlError to_ooxml_error(OpcError error) {
    if (error.kind == OpcError::Kind::Write) return OoxmlError::xml(std::move(error.message));
    return {static_cast<OoxmlError::Kind>(error.kind), std::move(error.message)};
}

}  // namespace quorvane
