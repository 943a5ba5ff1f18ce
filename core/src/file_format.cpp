/*
 * Converts between FileFormat values and their names through one table whose row order is the
 * enumeration order, so a row index and an enumerator's value are the same number.
 */
#include "core/file_format.hpp"

#include "core/unicode_text.hpp"

#include <array>
#include <cstddef>
#include <cstdint>

namespace quorvane {

namespace {

struct FormatName {
    std::string_view bare;  // the name without its "."
    std::string_view python;
};

// In enumeration order; the first match wins.
constexpr std::array<FormatName, 5> kFormatNames = {{
    {"docx", ".docx"},
    {"xlsx", ".xlsx"},
    {"csv", ".csv"},
    {"pptx", ".pptx"},
    {"pdf", ".pdf"},
}};

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// lower_name must already be in lower case, since only text is folded.
bool equals_ascii_case_insensitive(std::string_view text, std::string_view lower_name) {
    if (text.size() != lower_name.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (ascii_lower(text[i]) != lower_name[i]) return false;
    }
    return true;
}

}  // namespace

std::string_view format_python_name(FileFormat format) {
    return kFormatNames[static_cast<std::size_t>(format)].python;
}

std::optional<FileFormat> format_from_name(std::string_view name) {
    // Blanks go first so that a dot behind them is found. A single dot is removed, so " .PDF "
    // matches pdf while "..pdf" matches nothing.
    std::string_view text = trim(name);
    if (text.starts_with('.')) text.remove_prefix(1);
    for (std::size_t i = 0; i < kFormatNames.size(); ++i) {
        if (equals_ascii_case_insensitive(text, kFormatNames[i].bare)) {
            return static_cast<FileFormat>(i);
        }
    }
    return std::nullopt;
}

}  // namespace quorvane
