// Body of the module function `detect_format`.
#include "binding/conversions.hpp"
#include "binding/interpreter_lock.hpp"
#include "bodies/bodies.hpp"

namespace quorvane::py {

BodyResult detect_format_body(const BoundArguments& args) {
    auto content = to_document("content", args.get(0));
    if (!content) return std::unexpected(content.error());
    return not_available("detect_format");
}

}  // namespace quorvane::py
