/*
 * Passes the Markdown and format name straight to the Markdown writer and returns its result
 * unchanged.
 */
#include "convert/create_document.hpp"

#include "markdown/create_document.hpp"

namespace quorvane::convert {

std::expected<ByteBuffer, std::string> create_document(std::string_view markdown, std::string_view format) {
    return create_document_from_markdown(markdown, format);
}

}  // namespace quorvane::convert
