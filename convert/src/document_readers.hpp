#pragma once
// The readers of each input format, with their errors turned into display
// texts. A reader takes the package sniffing opened when there is one, and
// opens the content itself otherwise.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "core/bytes.hpp"
#include "core/file_format.hpp"
#include "core/ir.hpp"
#include "core/package.hpp"
#include "pdf/cmap/bcmaps_dir.hpp"
#include "xlsx/csv.hpp"

namespace quorvane::convert {

using ReadDocument = std::expected<DocumentIr, std::string>;

// How CSV text is read when the caller gives no CSV settings: one sheet
// "Sheet1" holding one table, records of any length, comma-separated.
CsvOptions default_csv_options(bool include_document_properties);

// Calls `read` with the opened package when there is one, else with the bytes.
template <class Read>
auto read_from(Bytes content, std::optional<Package>& package, Read read) {
    return package ? read(*package) : read(content);
}

ReadDocument read_docx(Bytes content, std::optional<Package>& package);
ReadDocument read_pptx(Bytes content, std::optional<Package>& package);
ReadDocument read_csv(Bytes content, bool include_document_properties);

// A workbook as the document of its tables (xlsx_tables_document), given up
// once its cells would write more than the output budget at
// `least_bytes_per_cell` each.
ReadDocument read_xlsx_tables(Bytes content, std::optional<Package>& package, std::uint64_t least_bytes_per_cell);

// A PDF file as a document of its pages' Markdown and its diagnostics.
ReadDocument read_pdf(Bytes content, bool force_extract, const folioscope::BcmapsDir& cmaps);

}  // namespace quorvane::convert
