// Body of the module function `extract_sheet_names`.
#include "binding/conversions.hpp"
#include "binding/interpreter_lock.hpp"
#include "bodies/bodies.hpp"
#include "convert/spreadsheet_tables.hpp"

namespace quorvane::py {

// The content is read in place without the lock, so `held` has to live until the names are found.
// The Python list is built only after the lock is taken again.
BodyResult extract_sheet_names_body(const BoundArguments& args) {
    HeldReferences held;
    auto content = to_document("content", args.get(0), held);
    if (!content) return std::unexpected(content.error());
    auto names = without_interpreter_lock([&] { return convert::sheet_names(*content); });
    if (!names) return library_error_to_value_error(std::move(names.error()));
    return to_python_text_list(*names);
}

}  // namespace quorvane::py
