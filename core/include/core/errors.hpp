#pragma once
// The error values of the package layer and of the office and PDF readers and
// writers. Each carries its variant and its data; its display text (the only
// thing callers outside show) comes from the `*_error_text` functions.
#include <cstdint>
#include <string>

namespace quorvane {

// A failure of the package layer, or of an office reader or writer built on
// it: the kind says which, and the message carries its data.
struct PackageError {
    enum class Kind : std::uint8_t { Zip, Io, Xml, MissingPart, Write, Json };
    Kind kind;
    // Zip: the archive reader's message; Io: the I/O message; Xml, Write,
    // Json: the carried text; MissingPart: the part name.
    std::string message;

    static PackageError zip(std::string m) { return {Kind::Zip, std::move(m)}; }
    static PackageError io(std::string m) { return {Kind::Io, std::move(m)}; }
    static PackageError xml(std::string m) { return {Kind::Xml, std::move(m)}; }
    static PackageError missing_part(std::string m) { return {Kind::MissingPart, std::move(m)}; }
    static PackageError write(std::string m) { return {Kind::Write, std::move(m)}; }
    static PackageError json(std::string m) { return {Kind::Json, std::move(m)}; }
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

std::string package_error_text(const PackageError& error);
std::string inspect_error_text(const InspectError& error);
std::string pdf_error_text(const PdfError& error);

// A package failure as an office reader or writer reports it: the data
// passes unchanged, and a Write failure reads as an Xml one.
PackageError as_document_error(PackageError error);

}  // namespace quorvane
