// Body of the module function `detect_format`.
#include "binding/conversions.hpp"
#include "binding/interpreter_lock.hpp"
#include "bodies/bodies.hpp"
#include "core/sniff_format.hpp"

namespace quorvane::py {

BodyResult detect_format_body(const BoundArguments& args) {
    auto content = to_document("content", args.get(0));
    if (!content) return std::unexpected(content.error());
    auto format = without_interpreter_lock([&] { return sniff_format(*content); });
    if (!format) return library_error_to_value_error(std::move(format.error()));
    return to_python_text(std::string(format_python_name(*format)));
}

}  // namespace quorvane::py
