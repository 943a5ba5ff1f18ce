/*
 * Runs the extractor of one format and brings its outcome to a ReadDocument. The Office readers go
 * through read_from, which picks the already opened package or the raw bytes; CSV and PDF always
 * start from the bytes. Each reader ends in or_error_text, where the error type of its layer
 * becomes display text.
 */
#include "document_readers.hpp"

#include "docx/docx_reader.hpp"
#include "pdf/pipeline/pdf_to_ir.hpp"
#include "pptx/pptx_reader.hpp"
#include "xlsx/table_ir.hpp"

namespace quorvane::convert {

namespace {

// text_of runs only on failure, so one template serves the package, CSV and PDF error types.
template <class Error, class TextOf>
ReadDocument or_error_text(std::expected<DocumentIr, Error> document, TextOf text_of) {
    if (!document) return std::unexpected(text_of(document.error()));
    return std::move(*document);
}

}  // namespace

CsvOptions default_csv_options(bool include_document_properties) {
    CsvOptions options;
    options.sheet_name = "Sheet1";
    options.flexible = true;
    options.include_document_properties = include_document_properties;
    options.delimiter = ',';
    return options;
}

ReadDocument read_docx(Bytes content, std::optional<Package>& package) {
    // The lambda is generic because read_from compiles it for both a Package and Bytes;
    // extract_docx must accept either and give results of one common type.
    auto document = read_from(content, package, [](auto&& source) { return extract_docx(source); });
    return or_error_text(std::move(document), package_error_text);
}

ReadDocument read_pptx(Bytes content, std::optional<Package>& package) {
    auto document = read_from(content, package, [](auto&& source) { return extract_pptx(source); });
    return or_error_text(std::move(document), package_error_text);
}

ReadDocument read_csv(Bytes content, bool include_document_properties) {
    return or_error_text(csv_to_document(content, default_csv_options(include_document_properties)),
                         csv_error_text);
}

ReadDocument read_xlsx_tables(Bytes content, std::optional<Package>& package, std::uint64_t least_bytes_per_cell) {
    auto document = read_from(content, package,
                              [&](auto&& source) { return xlsx_tables_document(source, least_bytes_per_cell); });
    return or_error_text(std::move(document), package_error_text);
}

ReadDocument read_pdf(Bytes content, bool force_extract, const folioscope::BcmapsDir& cmaps) {
    // as_text views the same bytes as characters without copying them, so content must stay alive
    // during the call.
    return or_error_text(folioscope::pdf_to_document_ir(as_text(content), force_extract, cmaps), pdf_error_text);
}

}  // namespace quorvane::convert
