// Body of the module function `docling_from_bytes`: the format is chosen (by
// name, or from the content) while the interpreter lock is held; reading the
// document and exporting it run without it.
#include "binding/conversions.hpp"
#include "binding/interpreter_lock.hpp"
#include "bodies/bodies.hpp"
#include "convert/document_conversions.hpp"

namespace quorvane::py {

BodyResult docling_from_bytes_body(const BoundArguments& args) {
    HeldReferences held;
    auto content = to_document("content", args.get(0), held);
    if (!content) return std::unexpected(content.error());
    auto format = to_optional_text("format", args.get(1));
    if (!format) return std::unexpected(format.error());
    // Chosen with the lock held: sniffing opens the package while other
    // Python threads wait.
    auto input = convert::choose_input(*content, *format);
    if (!input) return library_error_to_value_error(std::move(input.error()));
    const auto cmaps = convert::find_cmap_folder();
    auto json = without_interpreter_lock([&] { return convert::docling_json(*content, *input, cmaps); });
    if (!json) return library_error_to_value_error(std::move(json.error()));
    return to_python_text(*json);
}

}  // namespace quorvane::py
