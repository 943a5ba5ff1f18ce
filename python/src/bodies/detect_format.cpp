// Body of the module function `detect_format`.
#include "binding/conversions.hpp"
#include "binding/interpreter_lock.hpp"
#include "bodies/bodies.hpp"
#include "convert/format_choice.hpp"

namespace quorvane::py {

// `held` is declared before the content so that it is destroyed after it, once the lock is back.
// It keeps the bytes object alive while detection runs without the lock.
BodyResult detect_format_body(const BoundArguments& args) {
    HeldReferences held;
    auto content = to_document("content", args.get(0), held);
    if (!content) return std::unexpected(content.error());
    auto name = without_interpreter_lock([&] { return convert::detect_format_name(*content); });
    if (!name) return library_error_to_value_error(std::move(name.error()));
    return to_python_text(*name);
}

}  // namespace quorvane::py
