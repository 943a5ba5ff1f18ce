#pragma once
// One canonical text for a PDF value, read either through the document's
// Objects or from a parsed object, so tests can check both readings agree:
// kinds, numbers, name and string bytes (hex), array items, dictionary
// entries in key order without null values, and references as "R(n,g)"
// (not followed).
#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "reader/object_parser.hpp"
#include "reader/reader.hpp"

namespace folioscope::testing {

inline std::string hex_bytes(std::string_view bytes) {
    std::string out;
    char digits[3];
    for (unsigned char c : bytes) {
        std::snprintf(digits, sizeof digits, "%02x", c);
        out += digits;
    }
    return out;
}

inline std::string describe_number(double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

inline std::string describe_reference(ObjectId id) {
    return "R(" + std::to_string(id.number) + "," + std::to_string(id.generation) + ")";
}

inline std::string describe_dictionary(std::vector<std::pair<std::string, std::string>> entries) {
    std::sort(entries.begin(), entries.end());
    std::string out = "<<";
    for (const auto& [key, value] : entries) out += " /" + hex_bytes(key) + " " + value;
    return out + " >>";
}

// An Object's value; `top` describes an indirect object itself rather than
// the reference to it.
inline std::string describe(const Object& object, bool top = true) {
    if (!top) {
        if (auto id = object.reference_id()) return describe_reference(*id);
    }
    switch (object.kind()) {
        case ObjectKind::Null: return "null";
        case ObjectKind::Boolean: return *object.as_bool() ? "true" : "false";
        case ObjectKind::Integer: return std::to_string(*object.as_integer());
        case ObjectKind::Real: return "real " + describe_number(*object.as_number());
        case ObjectKind::Name: return "/" + hex_bytes(*object.as_name());
        case ObjectKind::String: return "(" + hex_bytes(*object.as_string()) + ")";
        case ObjectKind::Stream: return "stream";
        case ObjectKind::Array: {
            std::string out = "[";
            for (const Object& item : object.items()) out += " " + describe(item, false);
            return out + " ]";
        }
        case ObjectKind::Dictionary: {
            std::vector<std::pair<std::string, std::string>> entries;
            for (const auto& [key, value] : object.entries()) entries.emplace_back(key, describe(value, false));
            return describe_dictionary(std::move(entries));
        }
    }
    return "?";
}

// A parsed value. With a document, dictionary entries that refer to a
// missing object are left out, as the document's dictionaries leave them.
inline std::string describe(const ParsedObject& object, std::uint32_t index = 0, const Document* document = nullptr) {
    const ParsedValue& value = object.values.at(index);
    switch (value.kind) {
        case ParsedKind::Null: return "null";
        case ParsedKind::Boolean: return value.boolean ? "true" : "false";
        case ParsedKind::Integer: return std::to_string(value.integer);
        case ParsedKind::Real: return "real " + describe_number(value.real);
        case ParsedKind::Name: return "/" + hex_bytes(object.text_of(value));
        case ParsedKind::String: return "(" + hex_bytes(object.text_of(value)) + ")";
        case ParsedKind::Reference: return describe_reference(value.reference);
        case ParsedKind::Array: {
            std::string out = "[";
            for (std::uint32_t item = index + 1; item < value.end; item = object.values[item].end) {
                out += " " + describe(object, item, document);
            }
            return out + " ]";
        }
        case ParsedKind::Dictionary: {
            std::vector<std::pair<std::string, std::string>> entries;
            for (std::uint32_t key = index + 1; key < value.end; key = object.values[key + 1].end) {
                const ParsedValue& entry = object.values[key + 1];
                if (entry.kind == ParsedKind::Null) continue;
                if (document && entry.kind == ParsedKind::Reference && !document->object(entry.reference)) continue;
                entries.emplace_back(std::string(object.text_of(object.values[key])),
                                     describe(object, key + 1, document));
            }
            return describe_dictionary(std::move(entries));
        }
    }
    return "?";
}

}  // namespace folioscope::testing
