#pragma once
// The error values of the package layer and of the office and PDF readers and
// writers. Each carries its variant and its data; its display text (the only
// thing callers outside show) comes from the `*_error_text` functions.
#include <cstdint>
#include <string>

namespace quorvane {

struct OpcError {
    enum class Kind : std::uint8_t { Zip, Io, Xml, MissingPart, Write };
    Kind kind;
    // Zip: the archive reader's message; Io: the I/O message; Xml, Write: the
    // carried text; MissingPart: the part name.
    std::string message;

    static OpcError zip(std::string m) { return {Kind::Zip, std::move(m)}; }
    static OpcError io(std::string m) { return {Kind::Io, std::move(m)}; }
    static OpcError xml(std::string m) { return {Kind::Xml, std::move(m)}; }
    static OpcError missing_part(std::string m) { return {Kind::MissingPart, std::move(m)}; }
    static OpcError write(std::string m) { return {Kind::Write, std::move(m)}; }
};

struct DocumentError {
    enum class Kind : std::uint8_t { Zip, Io, Xml, MissingPart, Json };
    Kind kind;
    std::string message;

    static DocumentError zip(std::string m) { return {Kind::Zip, std::move(m)}; }
    static DocumentError io(std::string m) { return {Kind::Io, std::move(m)}; }
    static DocumentError xml(std::string m) { return {Kind::Xml, std::move(m)}; }
    static DocumentError missing_part(std::string m) { return {Kind::MissingPart, std::move(m)}; }
    static DocumentError json(std::string m) { return {Kind::Json, std::move(m)}; }
};

struct OoxmlError {
    enum class Kind : std::uint8_t { Zip, Io, Xml, MissingPart };
    Kind kind;
    std::string message;

    static OoxmlError zip(std::string m) { return {Kind::Zip, std::move(m)}; }
    static OoxmlError io(std::string m) { return {Kind::Io, std::move(m)}; }
    static OoxmlError xml(std::string m) { return {Kind::Xml, std::move(m)}; }
    static OoxmlError missing_part(std::string m) { return {Kind::MissingPart, std::move(m)}; }
};

struct InspectError {
    enum class Kind : std::uint8_t { Io, Parse, Encrypted, InvalidStructure, NotPdf };
    Kind kind;
    std::string message;  // Io, Parse, NotPdf

    static InspectError io(std::string m) { return {Kind::Io, std::move(m)}; }
    static InspectError parse(std::string m) { return {Kind::Parse, std::move(m)}; }
    static InspectError encrypted() { return {Kind::Encrypted, {}}; }
    static InspectError invalid_structure() { return {Kind::InvalidStructure, {}}; }
    static InspectError not_pdf(std::string m) { return {Kind::NotPdf, std::move(m)}; }
};

struct PdfError {
    enum class Kind : std::uint8_t { Inspect, Object, Json };
    Kind kind;
    InspectError inspect;  // Inspect
    std::string message;   // Object: the object reader's text; Json: the writer's

    static PdfError from(InspectError e) { return {Kind::Inspect, std::move(e), {}}; }
    static PdfError object(std::string m) { return {Kind::Object, {}, std::move(m)}; }
    static PdfError json(std::string m) { return {Kind::Json, {}, std::move(m)}; }
};

std::string opc_error_text(const OpcError& error);
std::string document_error_text(const DocumentError& error);
std::string ooxml_error_text(const OoxmlError& error);
std::string inspect_error_text(const InspectError& error);
std::string pdf_error_text(const PdfError& error);

// Conversions between error types: the data passes unchanged; Write becomes Xml.
DocumentError to_document_error(OpcError error);
OoxmlError to_ooxml_error(OpcError error);

}  // namespace quorvane
