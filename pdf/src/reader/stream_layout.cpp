// Reading a stream's layout from its parsed dictionary.
#include "stream_layout.hpp"

#include <algorithm>

#include "pdf_bytes.hpp"

namespace folioscope::detail {

std::optional<std::int64_t> direct_integer(const ParsedObject& dictionary, std::string_view key) {
    // Index 0 is the outermost value, so only the stream's own dictionary is searched; an integer
    // given by reference counts as absent.
    const std::optional<std::uint32_t> index = dictionary.find(0, key);
    if (!index || dictionary.values[*index].kind != ParsedKind::Integer) return std::nullopt;
    return dictionary.values[*index].integer;
}

bool is_name(const ParsedObject& object, std::uint32_t index, std::string_view name) {
    return object.values[index].kind == ParsedKind::Name && object.text_of(object.values[index]) == name;
}

std::optional<bool> flate_or_plain(const ParsedObject& dictionary) {
    if (dictionary.find(0, "DecodeParms")) return std::nullopt;
    const std::optional<std::uint32_t> filter = dictionary.find(0, "Filter");
    if (!filter) return false;
    std::uint32_t name = *filter;
    const ParsedValue& value = dictionary.values[*filter];
    if (value.kind == ParsedKind::Array) {
        if (value.count == 0) return false;
        if (value.count != 1) return std::nullopt;
        // Values lie flat in document order, so an array's first item is the value right after the
        // array itself.
        name = *filter + 1;
    }
    if (!is_name(dictionary, name, "FlateDecode")) return std::nullopt;
    return true;
}

std::string_view stored_data(std::string_view file, const ParsedObject& dictionary, std::size_t data) {
    // substr throws when its start is past the end, so the start is clamped and yields empty data
    // instead.
    const std::string_view rest = file.substr(std::min(data, file.size()));
    // A negative Length, or one reaching past the end of the file, is ignored in favour of the
    // keyword search.
    if (const std::optional<std::int64_t> length = direct_integer(dictionary, "Length");
        length && *length >= 0 && static_cast<std::uint64_t>(*length) <= rest.size()) {
        return rest.substr(0, static_cast<std::size_t>(*length));
    }
    // Without the keyword, find returns npos and the data runs to the end of the file.
    return rest.substr(0, rest.find("endstream"));
}

std::size_t stream_data_start(std::string_view file, std::size_t after_keyword) {
    std::size_t position = after_keyword;
    while (position < file.size() && is_pdf_whitespace(file[position]) && file[position] != '\r' &&
           file[position] != '\n') {
        ++position;
    }
    // The pair is tested before a single end of line, or the "\n" would be left as the first data
    // byte. For "stream \r\nabc" with after_keyword 6, position stops at 7 and the result is 9.
    if (file.substr(position).starts_with("\r\n")) return position + 2;
    if (position < file.size() && (file[position] == '\n' || file[position] == '\r')) return position + 1;
    // With no end of line after the blanks, the blanks count as data, so the start goes back to
    // the keyword's end.
    return after_keyword;
}

}  // namespace folioscope::detail
