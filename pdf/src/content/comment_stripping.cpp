// Comments out of content bytes, with the token rules of the tokenizer: a
// "%" inside a literal or hex string, or inside inline image data, is data.
#include "content/content_lexer.hpp"
#include "content/page_content.hpp"

namespace folioscope {

std::string strip_content_comments(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    content_lexing::Lexer lexer(bytes, nullptr);
    content_lexing::Token token;
    std::size_t copied = 0;
    for (;;) {
        lexer.next(token);
        if (token.kind == content_lexing::TokenKind::End) break;
        if (token.kind != content_lexing::TokenKind::Comment) continue;
        // The comment becomes one space; the line end after it stays.
        out.append(bytes.substr(copied, token.begin - copied));
        out += ' ';
        copied = token.end;
    }
    out.append(bytes.substr(copied));
    return out;
}

void append_content_stream(std::string& buffer, std::string_view stream, bool first) {
    if (!first) buffer += '\n';
    buffer.append(stream);
}

// The tokenizer skips comments itself, by the same token rules as the
// stripping above, so the content is read once; a fault's offset is then
// the byte's own position in the content.
ContentOperations operations_of_content(std::string content) {
    return tokenize_content(std::move(content));
}

}  // namespace folioscope
