// Bodies of the two PDF inspection functions. The CMap folder is looked up
// with the lock held; the analysis and the JSON writing run without it.
#include "binding/conversions.hpp"
#include "binding/interpreter_lock.hpp"
#include "bodies/bodies.hpp"
#include "convert/pdf_inspection.hpp"

namespace quorvane::py {

namespace {

template <class Report>
BodyResult pdf_report(const BoundArguments& args, Report report) {
    HeldReferences held;
    auto content = to_document("content", args.get(0), held);
    if (!content) return std::unexpected(content.error());
    const auto cmaps = convert::find_cmap_folder();
    auto json = without_interpreter_lock([&] { return report(*content, cmaps); });
    if (!json) return library_error_to_value_error(std::move(json.error()));
    return to_python_text(*json);
}

}  // namespace

BodyResult inspect_pdf_json_body(const BoundArguments& args) {
    return pdf_report(args, [](Bytes content, const convert::CmapFolder& cmaps) {
        return convert::inspect_pdf_json(content, cmaps);
    });
}

BodyResult inspect_pdf_fonts_json_body(const BoundArguments& args) {
    return pdf_report(args, [](Bytes content, const convert::CmapFolder& cmaps) {
        return convert::inspect_pdf_fonts_json(content, cmaps);
    });
}

}  // namespace quorvane::py
