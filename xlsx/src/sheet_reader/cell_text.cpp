// Cell attributes and the text a cell shows.
#include "sheet_reader/cell_text.hpp"

#include <charconv>
#include <cstdlib>
#include <limits>

#include "core/unicode_text.hpp"
#include "core/xml.hpp"
#include "xlsx/column_letters.hpp"

namespace quorvane {

namespace {


struct TypeName {
    std::string_view name;
    CellType type;
};

constexpr TypeName kTypeNames[] = {
    {"b", CellType::Boolean},      {"e", CellType::Error},
    {"s", CellType::SharedString}, {"str", CellType::String},
    {"inlineStr", CellType::InlineString},
};

std::uint64_t saturating_increment(std::uint64_t value) {
    return value == std::numeric_limits<std::uint64_t>::max() ? value : value + 1;
}

// The attribute's value, unescaped when it holds a reference (into
// `scratch`); raw when unescaping fails.
std::string_view attribute_value(std::string_view raw, std::string& scratch) {
    if (!xml::needs_unescape(raw)) return raw;
    scratch.clear();
    if (xml::append_unescaped(raw, scratch)) return scratch;
    scratch = utf8_lossy(raw);
    return scratch;
}

bool is_quote(char c) { return c == '"' || c == '\''; }

// The letter of a one-letter local name ("r", "x:r"), or 0.
char one_letter_local_name(std::string_view name) {
    const std::size_t size = name.size();
    if (size == 1) return name[0];
    if (size >= 2 && (name[size - 2] == ':' || name[size - 2] == '}')) {
        // "a:r" has the local name "r"; a "}" counts only without any ":".
        if (name[size - 2] == '}' && name.find(':') != std::string_view::npos) return 0;
        return name[size - 1];
    }
    return 0;
}

// Calls visit(name, raw value) for every well-formed attribute of a start
// tag's attribute text, in order, until visit returns false. Malformed
// attributes are skipped as the tokenizer's own iteration skips them.
template <class Visit>
void for_each_attribute(std::string_view text, Visit&& visit) {
    std::size_t i = 0;
    const std::size_t size = text.size();
    while (i < size) {
        while (i < size && xml::is_xml_space(text[i])) ++i;
        if (i == size) return;
        const std::size_t name_begin = i;
        while (i < size && !xml::is_xml_space(text[i]) && text[i] != '=' && !is_quote(text[i])) ++i;
        if (i == name_begin) {  // a stray quoted run or byte
            if (is_quote(text[i])) {
                const std::size_t close = text.find(text[i], i + 1);
                i = close == std::string_view::npos ? size : close + 1;
            } else {
                ++i;
            }
            continue;
        }
        const std::string_view name = text.substr(name_begin, i - name_begin);
        std::size_t j = i;
        while (j < size && xml::is_xml_space(text[j])) ++j;
        if (j >= size || text[j] != '=') continue;  // a name without a value
        ++j;
        while (j < size && xml::is_xml_space(text[j])) ++j;
        if (j >= size) return;
        if (!is_quote(text[j])) {  // an unquoted value is dropped up to the next space
            while (j < size && !xml::is_xml_space(text[j])) ++j;
            i = j;
            continue;
        }
        const std::size_t close = text.find(text[j], j + 1);
        if (close == std::string_view::npos) return;
        if (!visit(name, text.substr(j + 1, close - j - 1))) return;
        i = close + 1;
    }
}

struct Reference {
    std::uint64_t row;
    std::uint64_t column;
};

// Letters and digits are gathered wherever they stand ("$B$7" is B7);
// everything else is skipped. Overflowing numbers make the reference invalid.
std::optional<Reference> parse_reference(std::string_view text) {
    std::uint64_t column = 0, row = 0;
    bool has_letters = false, has_digits = false, overflow = false;
    for (char c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c >= 'A' && c <= 'Z') {
            has_letters = true;
            overflow |= __builtin_mul_overflow(column, 26u, &column);
            overflow |= __builtin_add_overflow(column, static_cast<unsigned>(c - 'A' + 1), &column);
        } else if (is_ascii_digit(c)) {
            has_digits = true;
            overflow |= __builtin_mul_overflow(row, 10u, &row);
            overflow |= __builtin_add_overflow(row, static_cast<unsigned>(c - '0'), &row);
        }
    }
    if (!has_letters || !has_digits || overflow || row == 0 || column == 0) return std::nullopt;
    return Reference{row - 1, column - 1};
}

// Rust-like float parsing: optional sign, decimal or exponent notation, and
// the words inf, infinity and nan in any case; nothing else.
std::optional<double> parse_double(std::string_view text) {
    if (text.starts_with('+')) {
        text.remove_prefix(1);
        if (text.starts_with('-') || text.starts_with('+')) return std::nullopt;
    }
    if (text.empty() || text.find('(') != std::string_view::npos) return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (end != text.data() + text.size()) return std::nullopt;
    if (error == std::errc::result_out_of_range) {
        // Too large or too small for a double: infinity or zero, with its sign.
        return std::strtod(std::string(text).c_str(), nullptr);
    }
    if (error != std::errc()) return std::nullopt;
    return value;
}

}  // namespace

CellType cell_type_of(std::string_view t) {
    for (const TypeName& entry : kTypeNames) {
        if (entry.name == t) return entry.type;
    }
    return CellType::Other;
}

std::optional<std::uint64_t> parse_unsigned_decimal(std::string_view text) {
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty() || text[0] < '0' || text[0] > '9') return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<std::uint64_t> parse_row_number(const xml::Event& element, char letter) {
    std::optional<std::uint64_t> number;
    std::string scratch;
    for_each_attribute(element.attribute_text, [&](std::string_view name, std::string_view raw) {
        if (one_letter_local_name(name) != letter) return true;
        number = parse_unsigned_decimal(attribute_value(raw, scratch));
        return false;
    });
    return number;
}

CellAttributes read_cell_attributes(const xml::Event& element, std::uint64_t default_row,
                                    std::uint64_t default_column) {
    CellAttributes cell{default_row, default_column, std::nullopt, CellType::None};
    bool seen_r = false, seen_s = false, seen_t = false;
    std::string scratch;
    for_each_attribute(element.attribute_text, [&](std::string_view name, std::string_view raw) {
        const char letter = one_letter_local_name(name);
        if (letter == 'r' && !seen_r) {
            seen_r = true;
            if (auto reference = parse_reference(attribute_value(raw, scratch))) {
                cell.row = reference->row;
                cell.column = reference->column;
            }
        } else if (letter == 's' && !seen_s) {
            seen_s = true;
            // A style index that is not a number ("-1") names no style: the
            // cell must not take the formats of style 0.
            cell.style = parse_unsigned_decimal(attribute_value(raw, scratch))
                             .value_or(std::numeric_limits<std::uint64_t>::max());
        } else if (letter == 't' && !seen_t) {
            seen_t = true;
            cell.type = cell_type_of(attribute_value(raw, scratch));
        }
        return !(seen_r && seen_s && seen_t);
    });
    return cell;
}

std::expected<void, xml::XmlError> TextCollector::append_text(std::string_view raw) {
    if (pieces_++ == 0 && !xml::needs_unescape(raw)) {
        view_ = raw;
        return {};
    }
    start_buffer();
    return xml::append_unescaped(raw, buffer_);
}

void TextCollector::append_cdata(std::string_view raw) {
    if (pieces_++ == 0) {
        view_ = raw;
        return;
    }
    start_buffer();
    buffer_.append(raw);
}

void TextCollector::start_buffer() {
    if (buffered_) return;
    buffer_.assign(view_);
    buffered_ = true;
}

std::string_view CellTextWriter::stored(const TextCollector& collector) {
    return collector.borrowed() ? collector.text() : arena_.store(collector.text());
}

std::string_view CellTextWriter::display_text(const CellAttributes& cell, const TextCollector& value,
                                              const TextCollector& inline_text) {
    switch (cell.type) {
        case CellType::Boolean:
            return trim(value.text()) == "1" ? "true" : "false";
        case CellType::Error:
        case CellType::String:
            return stored(value);
        case CellType::SharedString: {
            const auto index = parse_unsigned_decimal(trim(value.text()));
            const SharedStrings& strings = *context_.shared_strings;
            if (index && *index < strings.size()) return strings[*index];
            // An index past the table names no string: the cell is empty
            // rather than showing the index as if it were its text.
            if (index) return {};
            return stored(value);
        }
        case CellType::InlineString:
            return stored(inline_text);
        case CellType::None:
        case CellType::Other:
            return number_text(cell, value);
    }
    return {};
}

// True when the text is empty or white space only; most values start with a
// visible ASCII character, which settles it at once.
bool is_blank(std::string_view text) {
    if (text.empty()) return true;
    const auto first = static_cast<unsigned char>(text[0]);
    if (first > ' ' && first < 0x80) return false;
    return trim(text).empty();
}

// Without style awareness a number reads as stored unless its format is a
// date: every spreadsheet shows a date cell as a date, never as its serial
// day number, so that form is kept on every road.
bool shown_by_format(const NumberFormat& format, bool style_aware) {
    if (format.kind == NumberFormat::Kind::General) return false;
    return style_aware || format.kind == NumberFormat::Kind::Date;
}

std::string_view CellTextWriter::number_text(const CellAttributes& cell, const TextCollector& value) {
    if (is_blank(value.text())) return {};
    const std::uint64_t style = cell.style.value_or(0);
    std::optional<NumberFormat> unclassified;
    const NumberFormat* format = context_.classified_format(style);
    if (!format && (unclassified = context_.format_of_style(style))) format = &*unclassified;
    if (!format || !shown_by_format(*format, style_aware_)) return stored_number(value);
    const auto x = parse_double(trim(value.text()));
    if (!x) return stored(value);
    // A value that cannot be a date (NaN, infinite, negative or past the
    // year 9999) is shown as stored, not as a made-up day; so is day 0 of the
    // 1900 system under a format that shows the day (a formula's zero, mostly,
    // which the spreadsheet shows as "0 January 1900").
    if (format->kind == NumberFormat::Kind::Date &&
        (!is_date_serial(*x, context_.date1904) || (!format->time_only && !names_a_day(*x, context_.date1904)))) {
        return stored_number(value);
    }
    return styled_number(*format, *x);
}

// A number written as stored, with the fewest digits that keep its value
// when it was stored with the binary value's noise digits.
std::string_view CellTextWriter::stored_number(const TextCollector& value) {
    scratch_.clear();
    if (append_shortest_stored_number(scratch_, value.text())) return arena_.store(scratch_);
    return stored(value);
}

std::string_view CellTextWriter::styled_number(const NumberFormat& format, double x) {
    scratch_.clear();
    switch (format.kind) {
        case NumberFormat::Kind::Percent:
            append_fixed(scratch_, x * 100.0, format.decimals, false);
            scratch_.push_back('%');
            break;
        case NumberFormat::Kind::Currency:
            scratch_.append(format.currency_symbol.empty() ? "$" : format.currency_symbol);
            append_fixed(scratch_, x, format.decimals, format.thousands);
            break;
        case NumberFormat::Kind::Number:
            append_fixed(scratch_, x, format.decimals, format.thousands);
            break;
        case NumberFormat::Kind::Date:
            append_date_time(scratch_, x, context_.date1904, format);
            break;
        case NumberFormat::Kind::General: break;
    }
    return arena_.store(scratch_);
}

std::optional<FormulaCell> formula_entry(const CellAttributes& cell, std::string_view formula) {
    if (formula.empty()) return std::nullopt;
    std::string_view trimmed = trim(formula);
    if (trimmed.empty()) return std::nullopt;
    if (trimmed.starts_with('=')) trimmed.remove_prefix(1);
    return FormulaCell{cell_reference(saturating_increment(cell.column), saturating_increment(cell.row)),
                       std::string(trimmed)};
}

}  // namespace quorvane
