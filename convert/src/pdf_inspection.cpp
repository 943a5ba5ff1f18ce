/*
 * Builds the two PDF reports by running the PDF library over the bytes and writing its result as
 * JSON into a local string. Both use the same diagnostics writer: its object is the whole
 * inspection report, but only the first member of the fonts report. A failure returns its text
 * before any JSON is written.
 */
#include "convert/pdf_inspection.hpp"

#include "core/ir_json.hpp"
#include "core/json_writer.hpp"
#include "pdf/pipeline/fonts_report.hpp"
#include "pdf/pipeline/process_pdf.hpp"

namespace quorvane::convert {

namespace {

// Writes a whole array value, so the caller writes the key first; an empty list still gives an
// array.
void write_strings(JsonWriter& json, const std::vector<std::string>& texts) {
    json.begin_array();
    for (const auto& text : texts) json.string(text);
    json.end_array();
}

// Keys appear in the order of these calls, so moving one changes the report's fixed layout.
void write_font(JsonWriter& json, const folioscope::FontReportEntry& font) {
    json.begin_object();
    json.key("font_name").string(font.font_name);
    json.key("raw_font_names");
    write_strings(json, font.raw_font_names);
    json.key("resource_names");
    write_strings(json, font.resource_names);
    json.key("pages").begin_array();
    for (const std::uint32_t page : font.pages) json.unsigned_integer(page);
    json.end_array();
    json.key("text_item_count").unsigned_integer(font.text_item_count);
    json.end_object();
}

}  // namespace

std::expected<std::string, std::string> inspect_pdf_json(Bytes content, const CmapFolder& cmaps) {
    auto diagnostics = folioscope::inspect_pdf(as_text(content), cmaps);
    // inspect_pdf fails with an InspectError, which is wrapped here so that pdf_error_text can
    // word it; inspect_fonts needs no such step.
    if (!diagnostics) return std::unexpected(pdf_error_text(PdfError::from(std::move(diagnostics.error()))));
    std::string out;
    // The writer fills out, which is therefore declared first.
    JsonWriter json(out);
    write_diagnostics_object(json, *diagnostics);
    return out;
}

std::expected<std::string, std::string> inspect_pdf_fonts_json(Bytes content, const CmapFolder& cmaps) {
    auto report = folioscope::inspect_fonts(as_text(content), cmaps);
    if (!report) return std::unexpected(pdf_error_text(report.error()));
    std::string out;
    JsonWriter json(out);
    json.begin_object();
    json.key("diagnostics");
    write_diagnostics_object(json, report->diagnostics);
    json.key("fonts").begin_array();
    for (const auto& font : report->fonts) write_font(json, font);
    json.end_array();
    json.end_object();
    return out;
}

}  // namespace quorvane::convert
