// Body of the module function `extract_csv_tables_ir_json`.
#include "binding/conversions.hpp"
#include "binding/interpreter_lock.hpp"
#include "bodies/bodies.hpp"
#include "convert/spreadsheet_tables.hpp"

namespace quorvane::py {

// A delimiter left out means a comma. Arguments are converted before the delimiter's range is
// checked, so a wrong type for `include_document_properties` is reported first.
BodyResult extract_csv_tables_ir_json_body(const BoundArguments& args) {
    HeldReferences held;
    auto content = to_document("content", args.get(0), held);
    if (!content) return std::unexpected(content.error());
    auto delimiter = to_character("delimiter", args.get(1), U',');
    if (!delimiter) return std::unexpected(delimiter.error());
    auto properties = to_bool("include_document_properties", args.get(2), false);
    if (!properties) return std::unexpected(properties.error());
    // The conversion takes a char, so only ASCII survives the cast below: a tab (0x09) passes,
    // while U+00E9 is one character but is refused.
    if (*delimiter > 0x7F) {
        return library_error_to_value_error("delimiter must be a single-byte character");
    }
    auto json = without_interpreter_lock([&] {
        return convert::csv_tables_ir_json(*content, static_cast<char>(*delimiter), *properties);
    });
    if (!json) return library_error_to_value_error(std::move(json.error()));
    return to_python_text(*json);
}

}  // namespace quorvane::py
