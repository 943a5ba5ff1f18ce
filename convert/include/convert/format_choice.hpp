#pragma once
// Which reader a document goes to: the format named by the caller, or the
// one sniffed from the content. Sniffing opens a package to look for its
// main part; the opened package is kept and handed to the reader, so that
// one document is opened once.
#include <expected>
#include <optional>
#include <string>

#include "core/bytes.hpp"
#include "core/file_format.hpp"
#include "core/package.hpp"

namespace quorvane::convert {

// The chosen format, and the package when sniffing opened one (it reads
// from the content bytes, which must outlive it).
struct ChosenInput {
    FileFormat format;
    std::optional<Package> package;
};

// By the caller's name when one is given (the content is then not looked
// at; an unknown name gives the format-name message), otherwise sniffed
// from the content (the sniffer's text on failure).
std::expected<ChosenInput, std::string> choose_input(Bytes content, const std::optional<std::string>& format_name);

// The sniffed format's name towards Python (".docx", ".xlsx", ".pptx", ".pdf").
std::expected<std::string, std::string> detect_format_name(Bytes content);

}  // namespace quorvane::convert
