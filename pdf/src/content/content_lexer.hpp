#pragma once
// The token level of content streams, shared by the operation tokenizer and
// the comment-stripping pass so that both agree on where strings, comments
// and inline image data begin and end.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace folioscope::content_lexing {

enum class TokenKind : std::uint8_t {
    End,
    Comment,  // "%" up to, not including, the next CR or LF
    Integer,
    Real,
    Name,
    String,
    HexString,
    ArrayOpen,
    ArrayClose,
    DictOpen,
    DictClose,
    Keyword,          // a run of regular bytes that is not a number
    InlineImageData,  // the data after "ID" of an inline image, up to its "EI"
};

struct Token {
    TokenKind kind = TokenKind::End;
    std::size_t begin = 0;  // offsets of the token's bytes in the input
    std::size_t end = 0;
    std::int64_t integer = 0;
    float real = 0.0f;
    // Name, String, HexString: the value (unescaped when the lexer has an
    // unescape buffer, the raw bytes otherwise). Keyword, InlineImageData:
    // the bytes.
    std::string_view bytes;
};

// A fault of damaged content that reading went past.
struct Fault {
    std::string_view message;  // a fixed text naming the fault
    std::size_t offset = 0;    // where in the input it lies
};

// Pulls tokens from content bytes. With an unescape buffer (at least as
// large as the input; every unescaped value is shorter than its raw form)
// names with #xx escapes, literal strings with escapes or CR line ends, and
// hex strings are unescaped into it.
//
// Damaged content is read as common readers read it, never refused: a stray
// ")", ">" or brace is skipped, a bad hex digit is skipped, a string or
// inline image that is not closed runs to the end of the input. The first
// such fault is kept for the caller to report.
class Lexer {
public:
    Lexer(std::string_view input, char* unescape_buffer)
        : input_(input), unescaped_(unescape_buffer) {}

    // Reads the next token into `token` (filled in place: only the fields
    // its kind uses are set).
    void next(Token& token);
    std::size_t position() const { return position_; }

    // For a caller that reads the common tokens itself: true when no error,
    // inline image dictionary or image data is in progress, so that a
    // number, a name or a keyword other than "BI" changes nothing in the
    // lexer but its position.
    bool between_plain_tokens() const { return !image_data_next_ && !in_image_dictionary_; }
    // Moves past white space; returns the new position (the input's size at its end).
    std::size_t skip_white_space();
    // Moves past a token that the caller has read.
    void move_to(std::size_t position) { position_ = position; }
    // An inline image dictionary that the caller gave up (an operator came
    // before its "ID"): what follows is read as ordinary content.
    void abandon_inline_image() { in_image_dictionary_ = false; }

    // The first fault read past, by the lexer or by its caller.
    const std::optional<Fault>& fault() const { return fault_; }
    void note_fault(std::string_view message, std::size_t at) {
        if (!fault_) fault_ = Fault{message, at};
    }

private:
    void lex_name(Token& token, std::size_t begin);
    void lex_literal_string(Token& token, std::size_t begin);
    void lex_hex_string(Token& token, std::size_t begin);
    void lex_regular(Token& token, std::size_t begin);
    void lex_inline_image_data(Token& token);
    std::string_view keep_unescaped(std::size_t length);
    void track_inline_image(const Token& token);

    std::string_view input_;
    char* unescaped_;
    std::size_t unescaped_size_ = 0;
    std::size_t position_ = 0;
    std::optional<Fault> fault_;

    // Inline images: between "BI" and "ID" an "L" or "Length" key followed by
    // an integer gives the data length; after "ID" the next token is the data.
    bool in_image_dictionary_ = false;
    bool last_key_is_length_ = false;
    std::optional<std::int64_t> image_length_;
    bool image_data_next_ = false;
    // The fallback search for "EI" found no end that reads as content after
    // this offset; later searches from there take the first "EI".
    std::optional<std::size_t> no_content_after_ei_from_;
};

}  // namespace folioscope::content_lexing

#include "content/content_lexer_impl.hpp"
