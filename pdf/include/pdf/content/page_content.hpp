#pragma once
// The content of a page, gathered from its content streams, cleaned of
// comments and decoded into operations.
#include <expected>
#include <string>
#include <string_view>

#include "pdf/content/content_operations.hpp"

namespace folioscope {

// The bytes with every comment ("%" up to, not including, the next CR or LF)
// replaced by one space. A "%" inside a literal string, a hex string or the
// data of an inline image is kept. Bytes after a syntax error are copied
// unchanged.
std::string strip_content_comments(std::string_view bytes);

// Appends one content stream to the page's buffer. Streams after the first
// are preceded by a newline: a page may split its content between any two
// tokens ("ET" at the end of one stream and "BT" at the start of the next
// must stay two operators).
void append_content_stream(std::string& buffer, std::string_view stream, bool first);

// The joined content of a page as operations: comments are stripped when the
// content holds a "%", then the bytes are tokenized.
std::expected<ContentOperations, ContentError> operations_of_content(std::string content);

}  // namespace folioscope
