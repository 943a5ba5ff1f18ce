// Body of the module function `docling_from_bytes`.
#include "binding/conversions.hpp"
#include "binding/interpreter_lock.hpp"
#include "bodies/bodies.hpp"

namespace quorvane::py {

BodyResult docling_from_bytes_body(const BoundArguments& args) {
    auto content = to_document("content", args.get(0));
    if (!content) return std::unexpected(content.error());
    auto format = to_optional_text("format", args.get(1));
    if (!format) return std::unexpected(format.error());
    return not_available("docling_from_bytes");
}

}  // namespace quorvane::py
