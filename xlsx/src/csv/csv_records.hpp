#pragma once
// The CSV record reader: RFC 4180 quoting with doubled quotes, a one-byte
// delimiter, records ended by LF, CR or CRLF, blank lines and a leading UTF-8
// byte-order mark skipped, records of any length, every record checked to be
// UTF-8. Fields are copied once into one text buffer.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "core/bytes.hpp"

namespace quorvane {

struct CsvRecords {
    std::string text;                      // every field's bytes, back to back
    std::vector<std::size_t> field_ends;   // end offset in `text` of each field
    std::vector<std::size_t> record_ends;  // end index in `field_ends` of each record
    std::size_t width = 0;                 // fields of the widest record

    std::size_t record_count() const { return record_ends.size(); }
    std::size_t field_begin_index(std::size_t record) const {
        return record == 0 ? 0 : record_ends[record - 1];
    }
    std::string_view field(std::size_t index) const {
        const std::size_t begin = index == 0 ? 0 : field_ends[index - 1];
        return std::string_view(text).substr(begin, field_ends[index] - begin);
    }
};

struct CsvReadSettings {
    char delimiter = ',';
    bool flexible = true;
    // Most cells after padding every record to the widest one.
    std::uint64_t cell_budget = 0;
};

// Reads every record, or returns the reader's message for the first failure.
std::expected<CsvRecords, std::string> read_csv_records(Bytes input, const CsvReadSettings& settings);

}  // namespace quorvane
