// Bodies of the thirteen patch functions.
#include "binding/conversions.hpp"
#include "bodies/bodies.hpp"

namespace quorvane::py {

namespace {

// (content, patch_json): the shape of the single-document patch functions.
BodyResult single_document(const BoundArguments& args, const char* name) {
    auto content = to_document("content", args.get(0));
    if (!content) return std::unexpected(content.error());
    auto patch_json = to_text("patch_json", args.get(1));
    if (!patch_json) return std::unexpected(patch_json.error());
    return not_available(name);
}

// (contents, patch_json, workers=None): the shape of the batch functions.
BodyResult batch(const BoundArguments& args, const char* name) {
    auto contents = to_documents("contents", args.get(0));
    if (!contents) return std::unexpected(contents.error());
    auto patch_json = to_text("patch_json", args.get(1));
    if (!patch_json) return std::unexpected(patch_json.error());
    auto workers = to_optional_count("workers", args.get(2));
    if (!workers) return std::unexpected(workers.error());
    return not_available(name);
}

}  // namespace

BodyResult apply_ooxml_patch_json_body(const BoundArguments& args) {
    return single_document(args, "apply_ooxml_patch_json");
}
BodyResult patch_docx_json_body(const BoundArguments& args) {
    return single_document(args, "_patch_docx_json");
}
BodyResult patch_pptx_json_body(const BoundArguments& args) {
    return single_document(args, "_patch_pptx_json");
}
BodyResult patch_xlsx_json_body(const BoundArguments& args) {
    return single_document(args, "_patch_xlsx_json");
}
BodyResult patch_docx_json_with_report_body(const BoundArguments& args) {
    return single_document(args, "_patch_docx_json_with_report");
}
BodyResult patch_pptx_json_with_report_body(const BoundArguments& args) {
    return single_document(args, "_patch_pptx_json_with_report");
}
BodyResult patch_xlsx_json_with_report_body(const BoundArguments& args) {
    return single_document(args, "_patch_xlsx_json_with_report");
}
BodyResult patch_docx_batch_json_body(const BoundArguments& args) {
    return batch(args, "_patch_docx_batch_json");
}
BodyResult patch_pptx_batch_json_body(const BoundArguments& args) {
    return batch(args, "_patch_pptx_batch_json");
}
BodyResult patch_xlsx_batch_json_body(const BoundArguments& args) {
    return batch(args, "_patch_xlsx_batch_json");
}
BodyResult patch_docx_batch_json_with_report_body(const BoundArguments& args) {
    return batch(args, "_patch_docx_batch_json_with_report");
}
BodyResult patch_pptx_batch_json_with_report_body(const BoundArguments& args) {
    return batch(args, "_patch_pptx_batch_json_with_report");
}
BodyResult patch_xlsx_batch_json_with_report_body(const BoundArguments& args) {
    return batch(args, "_patch_xlsx_batch_json_with_report");
}

}  // namespace quorvane::py
