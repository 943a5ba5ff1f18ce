// Body of the module function `extract_ir_json`: the format is chosen (by
// name, or from the content) while the interpreter lock is held; the reading
// and writing run without it.
#include <string_view>

#include "binding/conversions.hpp"
#include "binding/interpreter_lock.hpp"
#include "bodies/bodies.hpp"
#include "core/file_format.hpp"
#include "core/ir_json.hpp"
#include "core/sniff_format.hpp"
#include "docx/docx_reader.hpp"
#include "markdown/pipeline_markdown.hpp"
#include "pptx/pptx_reader.hpp"
#include "xlsx/csv.hpp"
#include "xlsx/workbook.hpp"

namespace quorvane::py {
namespace {

// The JSON text of the document, or the text of the reader's error.
using IrJson = std::expected<std::string, std::string>;

IrJson docx_ir_json(Bytes content) {
    auto json = docx_to_ir_json(content);
    if (!json) return std::unexpected(document_error_text(json.error()));
    return std::move(*json);
}

IrJson pptx_ir_json(Bytes content) {
    auto json = pptx_to_ir_json(content);
    if (!json) return std::unexpected(ooxml_error_text(json.error()));
    return std::move(*json);
}

// A workbook gives its sheet names only.
IrJson xlsx_ir_json(Bytes content) {
    auto document = xlsx_names_only_document(content);
    if (!document) return std::unexpected(ooxml_error_text(document.error()));
    return ir_to_json(*document);
}

// CSV text is read as one sheet holding one table, as the CSV tables form
// reads it with its defaults.
IrJson csv_ir_json(Bytes content) {
    auto json = csv_to_tables_ir_json(content, CsvOptions{});
    if (!json) return std::unexpected(csv_error_text(json.error()));
    return std::move(*json);
}

IrJson pdf_ir_json(Bytes) {
    return std::unexpected(std::string("extract_ir_json is not available in this build for .pdf"));
}

IrJson ir_json_for(FileFormat format, Bytes content) {
    switch (format) {
        case FileFormat::Docx: return docx_ir_json(content);
        case FileFormat::Xlsx: return xlsx_ir_json(content);
        case FileFormat::Csv: return csv_ir_json(content);
        case FileFormat::Pptx: return pptx_ir_json(content);
        case FileFormat::Pdf: return pdf_ir_json(content);
    }
    return std::unexpected(std::string(kUnknownFormatNameMessage));
}

}  // namespace

BodyResult extract_ir_json_body(const BoundArguments& args) {
    auto content = to_document("content", args.get(0));
    if (!content) return std::unexpected(content.error());
    auto format_name = to_optional_text("format", args.get(1));
    if (!format_name) return std::unexpected(format_name.error());
    // Sniffing may open the archive; it still runs with the lock held.
    auto format = choose_input_format(*format_name, Bytes(*content));
    if (!format) return library_error_to_value_error(std::move(format.error()));
    IrJson json = without_interpreter_lock([&] { return ir_json_for(*format, Bytes(*content)); });
    if (!json) return library_error_to_value_error(std::move(json.error()));
    return to_python_text(*json);
}

}  // namespace quorvane::py
