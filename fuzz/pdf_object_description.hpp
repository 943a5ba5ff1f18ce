#pragma once
// A text description of a PDF object as the reader hands it out, for checks
// that two ways of reading a document give the same values: its kind and
// value, the id of the reference it was reached through, and its items and
// entries, every one read by index and by key too. Values reached through a
// reference are described by id and kind only (each indirect object is
// described on its own), so a description is bounded by the object itself,
// and by a count of values past which it stops.
#include <cstddef>
#include <cstdio>
#include <string>

#include "reader/reader.hpp"

namespace quorvane::fuzz {

class ObjectDescription {
public:
    explicit ObjectDescription(std::size_t value_limit) : values_left_(value_limit) {}

    std::string describe(const folioscope::Object& object) {
        text_.clear();
        add(object, 0, true);
        return text_;
    }

private:
    static constexpr std::size_t kDepth = 40;

    void add(const folioscope::Object& object, std::size_t depth, bool top) {
        using folioscope::ObjectKind;
        if (values_left_ == 0 || depth > kDepth) {
            text_ += "...";
            return;
        }
        --values_left_;
        if (const auto id = object.reference_id()) {
            text_ += "R" + std::to_string(id->number) + "." + std::to_string(id->generation) + ":";
            if (!top) {
                text_ += std::to_string(static_cast<int>(object.kind()));
                return;
            }
        }
        switch (object.kind()) {
            case ObjectKind::Null: text_ += "null"; break;
            case ObjectKind::Boolean: text_ += object.as_bool().value_or(false) ? "true" : "false"; break;
            case ObjectKind::Integer: text_ += std::to_string(object.as_integer().value_or(0)); break;
            case ObjectKind::Real: {
                char number[40];
                std::snprintf(number, sizeof number, "%.17g", object.as_number().value_or(0));
                text_ += number;
                break;
            }
            case ObjectKind::Name:
                text_ += "/" + object.as_name().value_or("?");
                if (!object.is_name(object.as_name().value_or(""))) text_ += "!name";
                break;
            case ObjectKind::String: add_bytes(object.as_string().value_or("")); break;
            case ObjectKind::Array: add_array(object, depth); break;
            case ObjectKind::Dictionary: add_dictionary(object, depth); break;
            case ObjectKind::Stream:
                text_ += "stream";
                add_dictionary(object.stream_dict(), depth);
                break;
        }
    }

    void add_bytes(const std::string& bytes) {
        static constexpr char kHex[] = "0123456789abcdef";
        text_ += '<';
        for (const unsigned char byte : bytes) {
            text_ += kHex[byte >> 4];
            text_ += kHex[byte & 15];
        }
        text_ += '>';
    }

    void add_array(const folioscope::Object& array, std::size_t depth) {
        text_ += "[" + std::to_string(array.size());
        std::size_t index = 0;
        for (const folioscope::Object& item : array.items()) {
            if (values_left_ == 0) break;
            text_ += ' ';
            add(item, depth + 1, false);
            // A direct null is made anew on each read by the library.
            if (!item.is_null() && !array.at(index).same_object(item)) text_ += "!at";
            ++index;
        }
        text_ += "]";
    }

    void add_dictionary(const folioscope::Object& dictionary, std::size_t depth) {
        text_ += "<<";
        std::string last_key;
        for (const auto& [key, value] : dictionary.entries()) {
            if (values_left_ == 0) break;
            text_ += " /" + key + " ";
            add(value, depth + 1, false);
            if (!dictionary.has(key) || !dictionary.get(key).same_object(value)) text_ += "!get";
            if (!last_key.empty() && key <= last_key) text_ += "!order";
            last_key = key;
        }
        text_ += " >>";
    }

    std::size_t values_left_;
    std::string text_;
};

}  // namespace quorvane::fuzz
