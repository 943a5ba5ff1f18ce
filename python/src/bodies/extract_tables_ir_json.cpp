// Body of the module function `extract_tables_ir_json`.
#include "binding/conversions.hpp"
#include "binding/interpreter_lock.hpp"
#include "bodies/bodies.hpp"
#include "convert/spreadsheet_tables.hpp"

namespace quorvane::py {

// The three flags default to false when left out, and an explicit None raises TypeError. They are
// converted in signature order, so the first bad argument decides the error.
BodyResult extract_tables_ir_json_body(const BoundArguments& args) {
    HeldReferences held;
    auto content = to_document("content", args.get(0), held);
    if (!content) return std::unexpected(content.error());
    auto style_aware = to_bool("style_aware_values", args.get(1), false);
    if (!style_aware) return std::unexpected(style_aware.error());
    auto streaming = to_bool("streaming_rows", args.get(2), false);
    if (!streaming) return std::unexpected(streaming.error());
    auto properties = to_bool("include_document_properties", args.get(3), false);
    if (!properties) return std::unexpected(properties.error());
    // The flags are copied into a plain options value before the lock is released, so the reading
    // needs no Python object except the bytes that `held` keeps alive.
    XlsxReadOptions options;
    options.style_aware_values = *style_aware;
    options.streaming_rows = *streaming;
    options.include_document_properties = *properties;
    auto json = without_interpreter_lock([&] { return convert::tables_ir_json(*content, options); });
    if (!json) return library_error_to_value_error(std::move(json.error()));
    return to_python_text(*json);
}

}  // namespace quorvane::py
