#include "convert/document_conversions.hpp"

#include "core/ir_json.hpp"
#include "core/output_budget.hpp"
#include "document_readers.hpp"
#include "markdown/control_characters.hpp"
#include "markdown/docling_export.hpp"
#include "markdown/render_markdown.hpp"
#include "markdown/render_spreadsheet.hpp"
#include "xlsx/table_ir.hpp"

namespace quorvane::convert {

namespace {

TextResult json_of(ReadDocument document) {
    if (!document) return std::unexpected(std::move(document.error()));
    return ir_to_json(*document);
}

// The writers of the spreadsheet roads and of Docling JSON stop at the output
// budget as they write (their output can grow far beyond their input); every
// other road writes at most a few bytes per byte of its document and is held
// to the same budget once written.
TextResult within_output_budget(TextResult result) {
    if (result && over_output_budget(result->size())) return std::unexpected(output_too_large_text(result->size()));
    return result;
}

// CSV text is read as one sheet holding one table, as the CSV tables form
// reads it with its defaults.
TextResult csv_ir_json(Bytes content) {
    auto json = csv_to_tables_ir_json(content, default_csv_options(false));
    if (!json) return std::unexpected(csv_error_text(json.error()));
    return std::move(*json);
}

// A workbook's IR JSON is its tables form with the default options, as CSV
// text's is.
TextResult xlsx_ir_json(Bytes content, std::optional<Package>& package) {
    auto json = read_from(content, package, [](auto&& source) { return xlsx_tables_ir_json(source, XlsxReadOptions{}); });
    if (!json) return std::unexpected(package_error_text(json.error()));
    return std::move(*json);
}

// A workbook's Docling document holds the same tables, one group per sheet.
ReadDocument read_for_docling(Bytes content, ChosenInput& input, const CmapFolder& cmaps) {
    switch (input.format) {
        case FileFormat::Docx: return read_docx(content, input.package);
        case FileFormat::Xlsx: return read_xlsx_tables(content, input.package, kDoclingLeastCellBytes);
        case FileFormat::Csv: return read_csv(content, false);
        case FileFormat::Pptx: return read_pptx(content, input.package);
        case FileFormat::Pdf: return read_pdf(content, false, cmaps);
    }
    return std::unexpected(std::string(kUnknownFormatNameMessage));
}

TextResult rendered(ReadDocument document, const RenderOptions& options) {
    if (!document) return std::unexpected(std::move(document.error()));
    return render_markdown(*document, options);
}

// Office text keeps the control characters it was read with (the IR holds
// them); its Markdown never writes them.
TextResult without_control_characters(TextResult markdown) {
    if (markdown) remove_control_characters(*markdown);
    return markdown;
}

// Workbooks are rendered sheet by sheet from their grids, not from the IR.
TextResult xlsx_markdown(Bytes content, std::optional<Package>& package, const RenderOptions& options) {
    auto markdown =
        read_from(content, package, [&](auto&& source) { return render_xlsx_markdown(source, options); });
    if (!markdown) return std::unexpected(package_error_text(markdown.error()));
    return std::move(*markdown);
}

TextResult ir_json_unchecked(Bytes content, ChosenInput& input, const CmapFolder& cmaps) {
    switch (input.format) {
        case FileFormat::Docx: return json_of(read_docx(content, input.package));
        case FileFormat::Xlsx: return xlsx_ir_json(content, input.package);
        case FileFormat::Csv: return csv_ir_json(content);
        case FileFormat::Pptx: return json_of(read_pptx(content, input.package));
        case FileFormat::Pdf: return json_of(read_pdf(content, false, cmaps));
    }
    return std::unexpected(std::string(kUnknownFormatNameMessage));
}

}  // namespace

TextResult ir_json(Bytes content, ChosenInput& input, const CmapFolder& cmaps) {
    return within_output_budget(ir_json_unchecked(content, input, cmaps));
}

TextResult docling_json(Bytes content, ChosenInput& input, const CmapFolder& cmaps) {
    auto document = read_for_docling(content, input, cmaps);
    if (!document) return std::unexpected(std::move(document.error()));
    return export_docling(std::move(*document));
}

namespace {

TextResult markdown_unchecked(Bytes content, const std::optional<std::string>& format_name,
                              const RenderOptions& options, bool force_extract, const CmapFolder& cmaps) {
    auto input = choose_input(content, format_name);
    if (!input) return std::unexpected(std::move(input.error()));
    switch (input->format) {
        case FileFormat::Docx:
            return without_control_characters(rendered(read_docx(content, input->package), options));
        case FileFormat::Xlsx: return without_control_characters(xlsx_markdown(content, input->package, options));
        case FileFormat::Csv:
            return without_control_characters(
                rendered(read_csv(content, options.include_document_properties), options));
        case FileFormat::Pptx:
            return without_control_characters(rendered(read_pptx(content, input->package), options));
        case FileFormat::Pdf: return rendered(read_pdf(content, force_extract, cmaps), options);
    }
    return std::unexpected(std::string(kUnknownFormatNameMessage));
}

}  // namespace

TextResult markdown(Bytes content, const std::optional<std::string>& format_name, const RenderOptions& options,
                    bool force_extract, const CmapFolder& cmaps) {
    return within_output_budget(markdown_unchecked(content, format_name, options, force_extract, cmaps));
}

}  // namespace quorvane::convert
