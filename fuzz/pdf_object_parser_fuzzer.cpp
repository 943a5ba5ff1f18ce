// libFuzzer target: the strict PDF object parser, on an object stream's
// decoded data (its header, then every member it lists) and on an
// "N G obj ... endobj" body at the start of the input. Whatever a parse
// gives must be well formed: each value's subtree inside the list, counts
// that match the items, dictionary keys that are names, texts inside their
// buffers, and nesting and size within their limits.
#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "core/limits.hpp"
#include "reader/object_parser.hpp"

namespace {

using namespace folioscope;

void require(bool condition) {
    if (!condition) std::abort();
}

bool is_container(ParsedKind kind) { return kind == ParsedKind::Array || kind == ParsedKind::Dictionary; }

void check(const ParsedObject& object) {
    const auto& values = object.values;
    require(!values.empty() && values.size() <= quorvane::limits::pdf_parsed_object_values);
    require(is_container(values[0].kind) && values[0].end == values.size());
    // The containers open at each index, to check nesting without recursion.
    std::vector<std::uint32_t> open;
    for (std::uint32_t index = 0; index < values.size(); ++index) {
        while (!open.empty() && values[open.back()].end <= index) open.pop_back();
        const ParsedValue& value = values[index];
        require(value.end > index && value.end <= values.size());
        if (!open.empty()) require(value.end <= values[open.back()].end);
        if (value.kind == ParsedKind::Name || value.kind == ParsedKind::String) {
            const std::string_view from = value.owns_text ? std::string_view(object.text) : object.source;
            require(std::size_t{value.text_offset} + value.text_size <= from.size());
        }
        if (!is_container(value.kind)) {
            require(value.end == index + 1);
            continue;
        }
        std::uint32_t items = 0;
        for (std::uint32_t item = index + 1; item < value.end; item = values[item].end) {
            if (value.kind == ParsedKind::Dictionary && items % 2 == 0) require(values[item].kind == ParsedKind::Name);
            ++items;
        }
        require(items == (value.kind == ParsedKind::Dictionary ? 2 * value.count : value.count));
        if (value.kind == ParsedKind::Dictionary) {
            // Every key is found, at the value after it (keys are unique).
            for (std::uint32_t key = index + 1; key < value.end; key = values[key + 1].end) {
                require(object.find(index, object.text_of(values[key])) == key + 1);
            }
        }
        open.push_back(index);
        require(open.size() <= quorvane::limits::pdf_parsed_object_depth);
    }
}

// The header's pair count: the numbers before the first object, halved.
std::size_t header_pairs(std::string_view header) {
    std::size_t numbers = 0;
    bool in_number = false;
    for (char c : header) {
        const bool digit = c >= '0' && c <= '9';
        if (digit && !in_number) ++numbers;
        in_number = digit;
    }
    return numbers / 2;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    // As an object stream: the header runs up to the first object.
    const std::size_t first = std::min(bytes.find_first_of("<["), bytes.size());
    if (auto offsets = parse_object_stream_header(bytes, header_pairs(bytes.substr(0, first)), first)) {
        for (const auto& [number, span] : *offsets) {
            require(number > 0);
            if (!span) continue;
            require(span->start >= first && span->start < span->end && span->end <= bytes.size());
            if (auto object = parse_stream_member(bytes.substr(0, span->end), span->start)) check(*object);
        }
    }
    if (auto object = parse_stream_member(bytes, 0)) check(*object);

    // As an indirect object, with the id its header gives.
    std::uint32_t number = 0;
    const auto parsed_number = std::from_chars(bytes.data(), bytes.data() + bytes.size(), number);
    if (parsed_number.ec == std::errc{} && number > 0) {
        if (auto object = parse_indirect_object(bytes, 0, ObjectId{number, 0})) check(*object);
    }
    return 0;
}
