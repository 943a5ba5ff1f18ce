#pragma once
// CSV text read as a workbook of one sheet holding one table.
#include <cstdint>
#include <expected>
#include <string>

#include "core/bytes.hpp"
#include "core/ir.hpp"

namespace quorvane {

struct CsvOptions {
    std::string sheet_name = "Sheet1";
    bool flexible = true;  // records may differ in length
    bool include_document_properties = false;
    char delimiter = ',';
};

struct CsvError {
    enum class Kind : std::uint8_t { Csv, Json };
    Kind kind = Kind::Csv;
    std::string message;

    static CsvError csv(std::string m) { return {Kind::Csv, std::move(m)}; }
    static CsvError json(std::string m) { return {Kind::Json, std::move(m)}; }
};

// "CSV parse error: {}" or "JSON serialization error: {}".
std::string csv_error_text(const CsvError& error);

// One sheet named by the options, with one table of every record (rows padded
// to the widest record, columns named Col1..ColN, the caption giving the
// extent) and a formula entry for every field that starts with "=".
std::expected<DocumentIr, CsvError> csv_to_document(Bytes csv, const CsvOptions& options);

// The same document written as compact IR JSON, without building the IR tree.
std::expected<std::string, CsvError> csv_to_tables_ir_json(Bytes csv, const CsvOptions& options);

}  // namespace quorvane
