// Bodies of the thirteen patch functions.
#include <optional>
#include <string>
#include <vector>

#include "binding/conversions.hpp"
#include "binding/interpreter_lock.hpp"
#include "bodies/bodies.hpp"
#include "patch/engines.hpp"
#include "patch/patch_json.hpp"

namespace quorvane::py {

namespace {

using patch::PatchError;
using patch::PatchOutput;

// The reader, the engine and the batch runner of one document format.
template <class Patch>
struct Family {
    // The reader's error type differs from the PatchError of the two engines, so callers must turn
    // it into text by a separate route.
    std::expected<Patch, patch::JsonReadError> (*parse)(std::string_view);
    std::expected<PatchOutput, PatchError> (*patch_one)(Bytes, const Patch&);
    // A batch yields either the outputs of the whole call or a single error; there is no result
    // per document.
    std::expected<std::vector<PatchOutput>, PatchError> (*patch_many)(patch::Documents, const Patch&,
                                                                       std::optional<std::uint64_t>);
};

// Passing one of these three tables to a body template also deduces its Patch type, so the reader,
// the engine and the batch runner cannot be mixed between formats.
const Family<patch::DocxPatch> kDocx{patch::parse_docx_patch, patch::patch_docx, patch::run_docx_batch};
const Family<patch::PptxPatch> kPptx{patch::parse_pptx_patch, patch::patch_pptx, patch::run_pptx_batch};
const Family<patch::XlsxPatch> kXlsx{patch::parse_xlsx_patch, patch::patch_xlsx, patch::run_xlsx_batch};

// Selects both what the work stores in Outcome and which field finish reads, so the two sides must
// be given the same value.
enum class Result { Bytes, Report };

// What the work hands back to the lock-holding side: one of the results, or
// the text of the error.
struct Outcome {
    // When set, finish ignores the other fields. Otherwise bytes serves a single document, many a
    // batch, and text the report of either.
    std::optional<std::string> error;
    ByteBuffer bytes;
    std::vector<ByteBuffer> many;
    std::string text;
};

// Wraps the reader's message in a PatchError, so that it passes through the same formatter as
// engine failures.
std::string json_error_text(const patch::JsonReadError& error) {
    return patch::fmt_patch_error(PatchError::json(error.text()));
}

// Creates Python objects, so it must be called after without_interpreter_lock has returned. Report
// is tested before batch because both kinds of report arrive as text: Report with batch true gives
// a str, Bytes with batch true gives a list.
BodyResult finish(Outcome& outcome, Result result, bool batch) {
    if (outcome.error) return library_error_to_value_error(std::move(*outcome.error));
    if (result == Result::Report) return to_python_text(outcome.text);
    return batch ? to_python_bytes_list(outcome.many) : to_python_bytes(outcome.bytes);
}

// Arguments are converted with the lock held, the parsing and patching run without it, and finish
// builds the Python result once it is held again. Failures cross that boundary only as text in
// Outcome.
template <class Patch>
BodyResult single_document(const BoundArguments& args, const Family<Patch>& family, Result result) {
    // Declared ahead of content and outside the lambda, so it outlives the work that reads the
    // document and is destroyed with the lock held again.
    HeldReferences held;
    auto content = to_document("content", args.get(0), held);
    if (!content) return std::unexpected(content.error());
    auto patch_json = to_text("patch_json", args.get(1));
    if (!patch_json) return std::unexpected(patch_json.error());
    Outcome outcome;
    // Nothing in this lambda may touch a Python object or set a Python exception, since the lock
    // is released.
    without_interpreter_lock([&] {
        auto record = family.parse(*patch_json);
        if (!record) {
            // The report forms give the reader's message without the prefix.
            outcome.error = result == Result::Report ? record.error().text() : json_error_text(record.error());
            // This leaves only the lambda; finish still runs and raises the stored error.
            return;
        }
        auto output = family.patch_one(*content, *record);
        if (!output) {
            outcome.error = patch::fmt_patch_error(output.error());
        } else if (result == Result::Report) {
            outcome.text = patch::write_patch_output(*output);
        } else {
            outcome.bytes = std::move(output->content);
        }
    });
    return finish(outcome, result, false);
}

// Follows the same path as single_document, with a worker count added. Here a patch that cannot be
// read gets the prefixed text in the report form too, unlike the single-document report.
template <class Patch>
BodyResult batch(const BoundArguments& args, const Family<Patch>& family, Result result) {
    auto contents = to_documents("contents", args.get(0));
    if (!contents) return std::unexpected(contents.error());
    auto patch_json = to_text("patch_json", args.get(1));
    if (!patch_json) return std::unexpected(patch_json.error());
    // The value stays optional all the way to the batch runner, which receives an empty one as it
    // is.
    auto workers = to_optional_count("workers", args.get(2));
    if (!workers) return std::unexpected(workers.error());
    Outcome outcome;
    without_interpreter_lock([&] {
        auto record = family.parse(*patch_json);
        if (!record) {
            outcome.error = json_error_text(record.error());
            return;
        }
        // The documents are moved into the runner, so contents must not be read after this call.
        auto outputs = family.patch_many(std::move(*contents), *record, *workers);
        if (!outputs) {
            outcome.error = patch::fmt_patch_error(outputs.error());
        } else if (result == Result::Report) {
            outcome.text = patch::write_patch_outputs(*outputs);
        } else {
            outcome.many.reserve(outputs->size());
            // Moves each content out in turn, so item i of the returned list comes from output i.
            for (PatchOutput& output : *outputs) outcome.many.push_back(std::move(output.content));
        }
    });
    return finish(outcome, result, true);
}

}  // namespace

// Stands outside the Family templates because its engine returns the patched bytes directly
// instead of a PatchOutput, which leaves nothing to write a report from.
BodyResult apply_ooxml_patch_json_body(const BoundArguments& args) {
    HeldReferences held;
    auto content = to_document("content", args.get(0), held);
    if (!content) return std::unexpected(content.error());
    auto patch_json = to_text("patch_json", args.get(1));
    if (!patch_json) return std::unexpected(patch_json.error());
    Outcome outcome;
    without_interpreter_lock([&] {
        auto request = patch::parse_ooxml_patch_request(*patch_json);
        if (!request) {
            outcome.error = json_error_text(request.error());
            return;
        }
        auto patched = patch::apply_ooxml_patch(*content, *request);
        if (!patched) outcome.error = patch::fmt_patch_error(patched.error());
        else outcome.bytes = std::move(*patched);
    });
    return finish(outcome, Result::Bytes, false);
}

BodyResult patch_docx_json_body(const BoundArguments& args) { return single_document(args, kDocx, Result::Bytes); }
BodyResult patch_pptx_json_body(const BoundArguments& args) { return single_document(args, kPptx, Result::Bytes); }
BodyResult patch_xlsx_json_body(const BoundArguments& args) { return single_document(args, kXlsx, Result::Bytes); }
BodyResult patch_docx_json_with_report_body(const BoundArguments& args) {
    return single_document(args, kDocx, Result::Report);
}
BodyResult patch_pptx_json_with_report_body(const BoundArguments& args) {
    return single_document(args, kPptx, Result::Report);
}
BodyResult patch_xlsx_json_with_report_body(const BoundArguments& args) {
    return single_document(args, kXlsx, Result::Report);
}
BodyResult patch_docx_batch_json_body(const BoundArguments& args) { return batch(args, kDocx, Result::Bytes); }
BodyResult patch_pptx_batch_json_body(const BoundArguments& args) { return batch(args, kPptx, Result::Bytes); }
BodyResult patch_xlsx_batch_json_body(const BoundArguments& args) { return batch(args, kXlsx, Result::Bytes); }
BodyResult patch_docx_batch_json_with_report_body(const BoundArguments& args) {
    return batch(args, kDocx, Result::Report);
}
BodyResult patch_pptx_batch_json_with_report_body(const BoundArguments& args) {
    return batch(args, kPptx, Result::Report);
}
BodyResult patch_xlsx_batch_json_with_report_body(const BoundArguments& args) {
    return batch(args, kXlsx, Result::Report);
}

}  // namespace quorvane::py
