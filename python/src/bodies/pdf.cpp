// Bodies of the two PDF inspection functions.
#include "binding/conversions.hpp"
#include "bodies/bodies.hpp"

namespace quorvane::py {

BodyResult inspect_pdf_json_body(const BoundArguments& args) {
    auto content = to_document("content", args.get(0));
    if (!content) return std::unexpected(content.error());
    return not_available("inspect_pdf_json");
}

BodyResult inspect_pdf_fonts_json_body(const BoundArguments& args) {
    auto content = to_document("content", args.get(0));
    if (!content) return std::unexpected(content.error());
    return not_available("inspect_pdf_fonts_json");
}

}  // namespace quorvane::py
