// Body of the module function `extract_ir_json`: the format is chosen (by
// name, or from the content) while the interpreter lock is held; the reading
// and writing run without it.
#include "binding/conversions.hpp"
#include "binding/interpreter_lock.hpp"
#include "bodies/bodies.hpp"
#include "convert/document_conversions.hpp"

namespace quorvane::py {

BodyResult extract_ir_json_body(const BoundArguments& args) {
    HeldReferences held;
    auto content = to_document("content", args.get(0), held);
    if (!content) return std::unexpected(content.error());
    auto format_name = to_optional_text("format", args.get(1));
    if (!format_name) return std::unexpected(format_name.error());
    // Sniffing may open the archive; it still runs with the lock held.
    auto input = convert::choose_input(*content, *format_name);
    if (!input) return library_error_to_value_error(std::move(input.error()));
    const auto cmaps = convert::find_cmap_folder();
    auto json = without_interpreter_lock([&] { return convert::ir_json(*content, *input, cmaps); });
    if (!json) return library_error_to_value_error(std::move(json.error()));
    return to_python_text(*json);
}

}  // namespace quorvane::py
