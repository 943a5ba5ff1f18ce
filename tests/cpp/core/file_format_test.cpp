/*
 * Checks the mapping between format names and formats in both directions: lenient reading of names
 * typed by a user, and the dotted names given to Python.
 */
#include "core/file_format.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace quorvane {
namespace {

TEST(FormatFromName, RecognisesTheFiveNamesAndNothingElse) {
    struct Case {
        std::string_view name;
        std::optional<FileFormat> format;
    };
    // White space is trimmed first and then one leading dot is dropped, so " Pdf " passes while
    // "..docx" and ". docx" fail. Some literals are split because a hex escape would otherwise
    // absorb a following hex digit such as the d of docx. The last row gives its length, so the
    // NUL byte is part of the name.
    const Case cases[] = {
        {"docx", FileFormat::Docx},
        {".DOCX", FileFormat::Docx},
        {"XlSx", FileFormat::Xlsx},
        {".csv", FileFormat::Csv},
        {"PPTX", FileFormat::Pptx},
        {" Pdf ", FileFormat::Pdf},
        {"\t\n.pdf\r\f\v", FileFormat::Pdf},
        {"\xc2\xa0" "docx\xc2\xa0", FileFormat::Docx},          // no-break space
        {"\xe3\x80\x80" ".pptx\xe2\x80\xa8", FileFormat::Pptx},  // ideographic space, line separator
        {"\xc2\x85xlsx", FileFormat::Xlsx},                      // next line
        {"..docx", std::nullopt},
        {"docx.", std::nullopt},
        {". docx", std::nullopt},
        {".doc", std::nullopt},
        {"xls", std::nullopt},
        {"xlsm", std::nullopt},
        {"md", std::nullopt},
        {"txt", std::nullopt},
        {"", std::nullopt},
        {".", std::nullopt},
        {"   ", std::nullopt},
        {"d o c x", std::nullopt},
        {"\xe2\x80\x8b" "docx", std::nullopt},  // zero-width space is not white space
        {"\xef\xbc\xa4ocx", std::nullopt},     // full-width D: only ASCII case is ignored
        {"\xff" "pdf", std::nullopt},          // malformed UTF-8 is not trimmed
        {std::string_view("pdf\0", 4), std::nullopt},
    };
    for (const auto& c : cases) {
        // Prints the name in quotes, which keeps empty and blank names visible in a failure.
        EXPECT_EQ(format_from_name(c.name), c.format) << '"' << c.name << '"';
    }
}

TEST(FormatFromName, PythonNamesReadBackAsTheirFormat) {
    const std::pair<FileFormat, std::string_view> names[] = {
        {FileFormat::Docx, ".docx"}, {FileFormat::Xlsx, ".xlsx"}, {FileFormat::Csv, ".csv"},
        {FileFormat::Pptx, ".pptx"}, {FileFormat::Pdf, ".pdf"},
    };
    for (const auto& [format, name] : names) {
        EXPECT_EQ(format_python_name(format), name);
        // The dotted form must be accepted as input as well, so a name obtained from the library
        // can be passed back to it.
        EXPECT_EQ(format_from_name(name), format);
    }
}

}  // namespace
}  // namespace quorvane
