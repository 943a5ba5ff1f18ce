// The CSV record reader. Positions reported in errors follow the reader's
// view of the input: a record's position is where reading it began, which is
// just after the previous record's terminator byte (so after the "\r" of a
// CRLF pair) and before any blank lines in front of the record.
#include "csv/csv_records.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

#include "core/utf8.hpp"

namespace quorvane {

namespace {

constexpr std::uint8_t kQuote = '"';

// CarriageReturn is kept apart from Terminator because the "\n" of a CRLF pair is still unread
// when the record ends; start_record consumes it.
enum class RecordEnd { Terminator, CarriageReturn, EndOfInput };

// The quote is not a stop, so a quote inside an unquoted field is ordinary text: a"b keeps its
// quote.
struct ByteStops {
    std::array<bool, 256> stop{};  // ends an unquoted field: delimiter, CR, LF
};

ByteStops make_stops(char delimiter) {
    ByteStops stops;
    // The cast matters where char is signed: a delimiter byte of 0x80 or above would otherwise
    // give an index outside the table.
    stops.stop[static_cast<std::uint8_t>(delimiter)] = true;
    stops.stop['\r'] = true;
    stops.stop['\n'] = true;
    return stops;
}

// A forward-only cursor that appends field bytes and field ends to the output; closing the record
// in record_ends is left to the caller. It keeps a pointer to the input and a reference to the
// output, so both must outlive it.
class RecordParser {
public:
    RecordParser(Bytes input, char delimiter, CsvRecords& out)
        : data_(input.data()), size_(input.size()), delimiter_(static_cast<std::uint8_t>(delimiter)),
          stops_(make_stops(delimiter)), out_(out) {}

    std::size_t position() const { return pos_; }
    void skip(std::size_t count) { pos_ += count; }

    // Consumes the "\n" of a CRLF pair and any blank lines; false at the end.
    bool start_record(bool after_carriage_return) {
        if (after_carriage_return && pos_ < size_ && data_[pos_] == '\n') ++pos_;
        while (pos_ < size_ && (data_[pos_] == '\r' || data_[pos_] == '\n')) ++pos_;
        return pos_ < size_;
    }

    // Call this only after start_record returned true, since at the end of input it would add an
    // empty field. An end is stored even for a field without text, so "a,b," gives three fields,
    // the last one empty.
    RecordEnd read_record() {
        while (true) {
            const FieldEnd end = read_field();
            out_.field_ends.push_back(out_.text.size());
            if (end == FieldEnd::Delimiter) continue;
            if (end == FieldEnd::EndOfInput) return RecordEnd::EndOfInput;
            return end == FieldEnd::CarriageReturn ? RecordEnd::CarriageReturn : RecordEnd::Terminator;
        }
    }

private:
    enum class FieldEnd { Delimiter, Terminator, CarriageReturn, EndOfInput };

    // The byte at the current position ends the field: consume it and say how.
    FieldEnd end_field_at_stop() {
        const std::uint8_t c = data_[pos_++];
        if (c == delimiter_) return FieldEnd::Delimiter;
        return c == '\r' ? FieldEnd::CarriageReturn : FieldEnd::Terminator;
    }

    // A quote opens a quoted field only as the field's first byte; after a leading space it is
    // plain text.
    FieldEnd read_field() {
        if (pos_ < size_ && data_[pos_] == kQuote) {
            ++pos_;
            return read_quoted_field();
        }
        return read_unquoted_rest();
    }

    FieldEnd read_unquoted_rest() {
        const std::size_t start = pos_;
        while (pos_ < size_ && !stops_.stop[data_[pos_]]) ++pos_;
        out_.text.append(reinterpret_cast<const char*>(data_ + start), pos_ - start);
        if (pos_ == size_) return FieldEnd::EndOfInput;
        return end_field_at_stop();
    }

    // Each round copies one stretch up to the next quote, so delimiters and line breaks inside
    // quotes are kept as text. For "a""b"c the first round stores a and one quote, the second
    // stores b, and the unquoted rest adds c, giving a"bc.
    FieldEnd read_quoted_field() {
        while (true) {
            const void* found = std::memchr(data_ + pos_, kQuote, size_ - pos_);
            const std::size_t end =
                found ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - data_) : size_;
            out_.text.append(reinterpret_cast<const char*>(data_ + pos_), end - pos_);
            pos_ = end;
            if (pos_ == size_) return FieldEnd::EndOfInput;  // an unclosed quote ends at the end
            ++pos_;                                          // the closing (or first doubled) quote
            if (pos_ < size_ && data_[pos_] == kQuote) {
                out_.text.push_back('"');
                ++pos_;
                continue;
            }
            // Text after a closing quote continues the field unquoted.
            return read_unquoted_rest();
        }
    }

    const std::uint8_t* data_;
    std::size_t size_;
    std::uint8_t delimiter_;
    ByteStops stops_;
    CsvRecords& out_;
    std::size_t pos_ = 0;
};

std::string decimal(std::uint64_t value) { return std::to_string(value); }

std::uint64_t line_at(Bytes input, std::size_t offset) {
    return 1 + static_cast<std::uint64_t>(
                   std::count(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
}

struct RecordStart {
    std::uint64_t index;
    std::size_t byte;
};

// The parenthesis is left open on purpose: callers append the field or byte part and close it.
std::string position_text(Bytes input, const RecordStart& start) {
    return "record " + decimal(start.index) + " (line " + decimal(line_at(input, start.byte));
}

// The message of the first field of the record that is not UTF-8, if any.
std::optional<std::string> check_record_utf8(const CsvRecords& records, Bytes input,
                                             const RecordStart& start) {
    // Looks at the last record only, so its end must already be in record_ends.
    const std::size_t first = records.field_begin_index(records.record_count() - 1);
    const std::size_t last = records.record_ends.back();
    const std::size_t text_begin = first == 0 ? 0 : records.field_ends[first - 1];
    // Tests just the text this record added; testing the whole buffer each time would make the
    // cost quadratic in the number of records.
    if (is_ascii(std::string_view(records.text).substr(text_begin))) return std::nullopt;
    // Fields are checked one by one because they lie back to back: a field ending in 0xC3 followed
    // by one starting with 0xA9 would look like one valid character if checked together.
    for (std::size_t i = first; i < last; ++i) {
        const std::string_view field = records.field(i);
        const std::size_t valid = utf8_valid_prefix(field);
        if (valid == field.size()) continue;
        const std::string field_index = decimal(i - first);
        return "CSV parse error: " + position_text(input, start) + ", field: " + field_index +
               ", byte: " + decimal(start.byte) + "): invalid utf-8: invalid UTF-8 in field " +
               field_index + " near byte index " + decimal(valid);
    }
    return std::nullopt;
}

std::optional<std::string> check_lengths(const CsvRecords& records, std::size_t fields,
                                         const CsvReadSettings& settings, Bytes input,
                                         const RecordStart& start) {
    const std::size_t count = records.record_count();
    if (!settings.flexible && count > 1) {
        // Comparing with the previous record is enough, as each earlier record has passed the same
        // test.
        const std::size_t previous = records.record_ends[count - 2] - records.field_begin_index(count - 2);
        if (previous != fields) {
            return "CSV error: " + position_text(input, start) + ", byte: " + decimal(start.byte) +
                   "): found record with " + decimal(fields) +
                   " fields, but the previous record has " + decimal(previous) + " fields";
        }
    }
    // The width does not include the new record yet, hence the max. Two records of 4 fields and a
    // third of 10 count as 3 * 10 = 30 cells, as all would be padded. The 128-bit product of two
    // 64-bit values cannot overflow.
    const unsigned __int128 cells =
        static_cast<unsigned __int128>(count) * std::max(records.width, fields);
    // A budget of 0 means no limit. The check runs after each record, so reading stops at the
    // first one that passes the budget.
    if (settings.cell_budget != 0 && cells > settings.cell_budget) {
        const std::uint64_t shown = cells > UINT64_MAX ? UINT64_MAX : static_cast<std::uint64_t>(cells);
        return "table too large: " + decimal(shown) + " cells";
    }
    return std::nullopt;
}

}  // namespace

std::expected<CsvRecords, std::string> read_csv_records(Bytes input, const CsvReadSettings& settings) {
    CsvRecords records;
    RecordParser parser(input, settings.delimiter, records);
    // Left in place, the mark would become part of the first field and hide an opening quote
    // behind it.
    if (input.size() >= 3 && input[0] == 0xEF && input[1] == 0xBB && input[2] == 0xBF) parser.skip(3);
    std::size_t call_start = 0;
    bool after_carriage_return = false;
    while (parser.start_record(after_carriage_return)) {
        const RecordStart start{records.record_count(), call_start};
        const RecordEnd end = parser.read_record();
        // The record must be closed before the two checks, which find it as the last entry.
        records.record_ends.push_back(records.field_ends.size());
        if (auto error = check_record_utf8(records, input, start)) return std::unexpected(*error);
        const std::size_t fields = records.record_ends.back() -
                                   records.field_begin_index(records.record_count() - 1);
        if (auto error = check_lengths(records, fields, settings, input, start)) {
            return std::unexpected(*error);
        }
        records.width = std::max(records.width, fields);
        after_carriage_return = end == RecordEnd::CarriageReturn;
        call_start = parser.position();
        if (end == RecordEnd::EndOfInput) break;
    }
    return records;
}

}  // namespace quorvane
