// Body of the module function `create_document_from_markdown`.
#include "binding/conversions.hpp"
#include "binding/interpreter_lock.hpp"
#include "bodies/bodies.hpp"
#include "convert/create_document.hpp"

namespace quorvane::py {

// Both texts are copied into C++ strings first, so the conversion touches no Python object while
// the lock is released. If both arguments are bad, the error for `markdown` is the one reported.
BodyResult create_document_from_markdown_body(const BoundArguments& args) {
    auto markdown = to_text("markdown", args.get(0));
    if (!markdown) return std::unexpected(markdown.error());
    auto format = to_text("format", args.get(1));
    if (!format) return std::unexpected(format.error());
    auto package = without_interpreter_lock([&] { return convert::create_document(*markdown, *format); });
    if (!package) return library_error_to_value_error(std::move(package.error()));
    return to_python_bytes(*package);
}

}  // namespace quorvane::py
