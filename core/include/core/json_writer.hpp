#pragma once
// A compact JSON writer that appends to one growing std::string.
//
// The free functions append single values. JsonWriter adds the structure: it
// places the "," between members and elements itself, so callers only say what
// comes next:
//
//     std::string out;
//     JsonWriter json(out);
//     json.begin_object();
//     json.key("name").string("Sheet1");
//     json.key("rows").begin_array().unsigned_integer(1).unsigned_integer(2).end_array();
//     json.end_object();  // out == {"name":"Sheet1","rows":[1,2]}
//
// Strings are escaped the one way all our JSON is: quotation mark and backslash
// with a backslash; \b \t \n \f \r; other characters below U+0020 as \u00xx
// (lower-case hex); everything else, "/" and U+007F included, copied as UTF-8.
//
// Floats are written as the shortest decimal text that reads back as the same
// value (of the float's own width), always with a point or an exponent: 1 is
// "1.0", 0.95f is "0.95". Values from 1e-4 up to 1e16 use plain decimal
// notation, others an exponent ("1e-05", "1e+16"). NaN and infinities are null.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane {

void append_json_string(std::string& out, std::string_view text);
// The number of bytes append_json_string writes for `text`, quotes included.
std::uint64_t json_string_size(std::string_view text);
void append_json_unsigned(std::string& out, std::uint64_t value);
void append_json_signed(std::string& out, std::int64_t value);
void append_json_float(std::string& out, float value);
void append_json_double(std::string& out, double value);

class JsonWriter {
public:
    explicit JsonWriter(std::string& out) : out_(out) {}

    // Continue an object that someone else opened and already wrote
    // `has_members` members into (pass false for a fresh "{").
    static JsonWriter inside_object(std::string& out, bool has_members);

    JsonWriter& begin_object();
    JsonWriter& end_object();
    JsonWriter& begin_array();
    JsonWriter& end_array();

    // The name of the next member of the current object.
    JsonWriter& key(std::string_view name);

    JsonWriter& string(std::string_view text);
    JsonWriter& unsigned_integer(std::uint64_t value);
    JsonWriter& signed_integer(std::int64_t value);
    JsonWriter& float32(float value);
    JsonWriter& float64(double value);
    JsonWriter& boolean(bool value);
    JsonWriter& null();
    // A value that is already JSON text, copied as it stands.
    JsonWriter& raw(std::string_view json);

    std::string& out() { return out_; }

private:
    void before_value();
    void open(char bracket);
    void close(char bracket);

    std::string& out_;
    // One entry per open object or array: whether it holds an element yet.
    std::vector<bool> has_elements_;
    bool after_key_ = false;
};

}  // namespace quorvane
