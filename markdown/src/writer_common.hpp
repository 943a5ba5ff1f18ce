#pragma once
// What the three document writers share: the XML declaration, the namespace
// and relationship-type identifiers, the package skeleton and the append
// helpers for escaped text.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "core/bytes.hpp"
#include "core/errors.hpp"
#include "core/package_writer.hpp"
#include "core/xml_escape.hpp"

namespace quorvane::writer {

inline constexpr std::string_view kXmlDeclaration = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)";

inline constexpr std::string_view kWordNamespace = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
inline constexpr std::string_view kSpreadsheetNamespace = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
inline constexpr std::string_view kPresentationNamespace = "http://schemas.openxmlformats.org/presentationml/2006/main";
inline constexpr std::string_view kDrawingNamespace = "http://schemas.openxmlformats.org/drawingml/2006/main";
inline constexpr std::string_view kRelationshipsNamespace =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// The relationship-type identifier of one name ("officeDocument", "hyperlink", ...).
std::string relationship_type(std::string_view name);

// "rId{n}"
std::string relationship_id(std::uint64_t number);

// Skeleton start: a new writer with the "rels" and "xml" Defaults.
PackageWriter start_package();

// Skeleton end: the officeDocument package relationship "rId1" to the main
// part, then the content types and package relationships parts.
std::expected<ByteBuffer, PackageError> finish_package(PackageWriter writer, std::string_view main_part);

// Escaped text for element content and attribute values (characters XML
// cannot hold are dropped by the escapes).
inline void append_text(std::string& out, std::string_view text) { append_escaped_xml_text(out, text); }
inline void append_attr(std::string& out, std::string_view text) { append_escaped_xml_attr(out, text); }
inline void append_number(std::string& out, std::uint64_t value) { out += std::to_string(value); }

}  // namespace quorvane::writer
