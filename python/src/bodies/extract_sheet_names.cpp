// Body of the module function `extract_sheet_names`.
#include "binding/conversions.hpp"
#include "binding/interpreter_lock.hpp"
#include "bodies/bodies.hpp"

namespace quorvane::py {

BodyResult extract_sheet_names_body(const BoundArguments& args) {
    auto content = to_document("content", args.get(0));
    if (!content) return std::unexpected(content.error());
    return not_available("extract_sheet_names");
}

}  // namespace quorvane::py
