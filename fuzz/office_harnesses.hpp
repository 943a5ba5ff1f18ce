#pragma once
// What the office-side fuzz targets run on each input, shared with the test
// that replays the saved regression inputs. Each harness calls the C++
// functions behind one reader or module function and checks what must hold
// for any input: errors have texts, JSON is well-formed, what the writers
// write reads back. A broken invariant aborts.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <source_location>
#include <string>
#include <string_view>

#include "core/ir_json.hpp"
#include "core/package.hpp"
#include "patch/patch_json.hpp"
#include "core/sniff_format.hpp"
#include "core/xml.hpp"
#include "docx/docx_reader.hpp"
#include "json_check.hpp"
#include "markdown/create_document.hpp"
#include "markdown/docling_export.hpp"
#include "markdown/parse_markdown.hpp"
#include "convert/document_conversions.hpp"
#include "markdown/render_markdown.hpp"
#include "package_input.hpp"
#include "pptx/pptx_reader.hpp"
#include "xlsx/csv.hpp"
#include "xlsx/table_ir.hpp"
#include "xlsx/workbook.hpp"

namespace quorvane::fuzz {

// Aborts, naming the broken invariant's line, when the condition is false.
inline void check(bool condition, std::source_location where = std::source_location::current()) {
    if (condition) return;
    std::fprintf(stderr, "broken invariant at %s:%u\n", where.file_name(), static_cast<unsigned>(where.line()));
    std::abort();
}

inline std::string_view text_of(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// Markdown and patch JSON reach the library as Python str, always valid
// UTF-8: other byte strings are no input these functions can be given.
inline bool is_python_text(std::string_view text) { return is_valid_utf8(text); }

// The CSV reader through both of its outputs: they read the same records, so
// they fail together, and the JSON they write is well-formed.
inline void exercise_csv(const std::uint8_t* data, std::size_t size) {
    CsvOptions options;
    options.include_document_properties = size % 2 == 1;
    options.delimiter = size % 3 == 0 ? ';' : ',';
    auto json = csv_to_tables_ir_json(Bytes(data, size), options);
    auto document = csv_to_document(Bytes(data, size), options);
    check(json.has_value() == document.has_value());
    if (!json) {
        check(!csv_error_text(json.error()).empty());
        return;
    }
    check(is_valid_json(*json));
    check(is_valid_json(ir_to_json(*document)));
}

// Every reader of patch JSON texts; a failure carries a message.
inline void exercise_patch_json(const std::uint8_t* data, std::size_t size) {
    std::string_view text = text_of(data, size);
    if (!is_python_text(text)) return;
    auto failed = [](const auto& result) { return !result && result.error().text().empty(); };
    check(!failed(patch::parse_docx_patch(text)));
    check(!failed(patch::parse_pptx_patch(text)));
    check(!failed(patch::parse_xlsx_patch(text)));
    check(!failed(patch::parse_ooxml_patch_request(text)));
}

inline constexpr RenderOptions kHumanOptions{.include_document_properties = true,
                                             .include_headers_footers = false,
                                             .include_formulas = true,
                                             .include_frontmatter = true,
                                             .use_first_row_as_header = false,
                                             .style = MarkdownStyle::Human};

// Markdown read back into the IR, then every writer of text that takes the
// IR. What the renderer writes carries its kind, so it parses again.
inline void exercise_markdown_parse(const std::uint8_t* data, std::size_t size) {
    std::string_view text = text_of(data, size);
    if (!is_python_text(text)) return;
    auto document = parse_markdown(text);
    if (!document) {
        check(!markdown_parse_error_text(document.error()).empty());
        return;
    }
    check(is_valid_json(ir_to_json(*document)));
    if (auto docling = export_docling(*document)) check(is_valid_json(*docling));
    for (const RenderOptions& options : {RenderOptions{}, kHumanOptions}) {
        std::string markdown = render_markdown(*document, options);
        check(parse_markdown(markdown).has_value());
    }
}

// The readers behind extract_ir_json, on a package built from the input's
// parts, chosen by content as the module does without a format name.
inline void exercise_extract_ir_json(const std::uint8_t* data, std::size_t size) {
    ByteBuffer package = package_from_parts(text_of(data, size));
    auto format = sniff_format(package);
    if (!format) {
        check(!format.error().empty());
        return;
    }
    if (*format == FileFormat::Docx) {
        auto json = docx_to_ir_json(package);
        check(json ? is_valid_json(*json) : !package_error_text(json.error()).empty());
    } else if (*format == FileFormat::Pptx) {
        auto json = pptx_to_ir_json(package);
        check(json ? is_valid_json(*json) : !package_error_text(json.error()).empty());
    } else if (*format == FileFormat::Xlsx) {
        // The tables form, written straight as JSON and, for the Docling
        // document, built as a tree: the two agree.
        auto json = xlsx_tables_ir_json(package, XlsxReadOptions{});
        if (!json) {
            check(!package_error_text(json.error()).empty());
            return;
        }
        check(is_valid_json(*json));
        auto document = xlsx_tables_document(package, kDoclingLeastCellBytes);
        check(document ? ir_to_json(*document) == *json : !package_error_text(document.error()).empty());
    }
}

// The bytes-to-Markdown pipeline in both profiles: an input of parts is a
// package whose format is sniffed, any other input is CSV text. What it
// writes opens with the marker comment and reads back as Markdown.
inline void exercise_markdown_from_bytes(const std::uint8_t* data, std::size_t size) {
    std::string_view input = text_of(data, size);
    bool parts = input.starts_with(kPartMarker);
    ByteBuffer package = parts ? package_from_parts(input) : ByteBuffer(data, data + size);
    std::optional<std::string> format = parts ? std::nullopt : std::optional<std::string>("csv");
    for (const RenderOptions& options : {RenderOptions{}, kHumanOptions}) {
        auto markdown = convert::markdown(package, format, options, false, std::nullopt);
        if (!markdown) {
            check(!markdown.error().empty());
            return;
        }
        check(markdown->starts_with("<!-- quorvane: kind="));
        check(parse_markdown(*markdown).has_value());
    }
}

inline constexpr std::size_t kLargeOutput = 1 << 20;

// The tables form of a workbook under the option combinations the module
// offers, and the sheet-name listing, on a package built from the parts.
inline void exercise_tables_ir(const std::uint8_t* data, std::size_t size) {
    ByteBuffer package = package_from_parts(text_of(data, size));
    for (unsigned combination = 0; combination < 4; ++combination) {
        XlsxReadOptions options;
        options.style_aware_values = (combination & 1) != 0;
        options.streaming_rows = (combination & 2) != 0;
        options.include_document_properties = combination == 3;
        auto json = xlsx_tables_ir_json(package, options);
        check(json ? is_valid_json(*json) : !package_error_text(json.error()).empty());
        // An unreadable package fails alike under every option; a sparse grid
        // padded to megabytes of empty cells is checked once, to keep the
        // fuzzer fast.
        if (!json || json->size() > kLargeOutput) break;
    }
    auto names = read_sheet_names(package);
    check(names || !package_error_text(names.error()).empty());
}

// create_document_from_markdown for each package kind: whatever it writes
// opens as a package whose main part reads, and our own reader reads it.
inline void exercise_create_document(const std::uint8_t* data, std::size_t size) {
    std::string_view markdown = text_of(data, size);
    if (!is_python_text(markdown)) return;
    struct Kind {
        std::string_view format;
        std::string_view main_part;
    };
    for (Kind kind : {Kind{"docx", "word/document.xml"}, Kind{"xlsx", "xl/workbook.xml"},
                      Kind{"pptx", "ppt/presentation.xml"}}) {
        auto created = create_document_from_markdown(markdown, kind.format);
        if (!created) {
            check(!created.error().empty());
            return;  // a parse failure fails every kind alike
        }
        auto package = open_package(*created);
        check(package.has_value());
        auto main = read_part_text(*package, kind.main_part);
        check(main.has_value() && main->has_value());
        if (kind.format == "docx") check(docx_to_ir_json(*created).has_value());
        if (kind.format == "pptx") check(pptx_to_ir_json(*created).has_value());
    }
}

}  // namespace quorvane::fuzz
