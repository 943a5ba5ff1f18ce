#pragma once
// The lexer's definitions, inline so that the tokenizer's loop keeps each
// token in registers: one forward pass, a byte-class table for every
// decision, no recursion and no allocation (unescaped values go into the
// caller's buffer). Included only by content_lexer.hpp.
#include <array>
#include <bit>
#include <charconv>
#include <cstring>
#include <limits>

namespace folioscope::content_lexing {
namespace detail {

// What a byte starts, outside strings.
enum ByteKind : std::uint8_t {
    kRegular,
    kWhite,
    kPercent,
    kSlash,
    kOpenParen,
    kCloseParen,
    kLess,
    kGreater,
    kOpenBracket,
    kCloseBracket,
    kBrace,
};

constexpr std::array<std::uint8_t, 256> make_byte_kinds() {
    std::array<std::uint8_t, 256> table{};
    for (int c : {0x00, 0x09, 0x0A, 0x0C, 0x0D, 0x20}) table[c] = kWhite;
    table['%'] = kPercent;
    table['/'] = kSlash;
    table['('] = kOpenParen;
    table[')'] = kCloseParen;
    table['<'] = kLess;
    table['>'] = kGreater;
    table['['] = kOpenBracket;
    table[']'] = kCloseBracket;
    table['{'] = kBrace;
    table['}'] = kBrace;
    return table;
}
constexpr std::array<std::uint8_t, 256> byte_kinds = make_byte_kinds();

// Regular bytes that a name holds as they are (all but the "#" of an escape).
constexpr std::array<bool, 256> make_plain_name_bytes() {
    std::array<bool, 256> table{};
    for (int c = 0; c < 256; ++c) table[c] = byte_kinds[c] == kRegular && c != '#';
    return table;
}
constexpr std::array<bool, 256> plain_name_bytes = make_plain_name_bytes();

// Bytes that need attention inside a literal string.
constexpr std::array<bool, 256> make_string_specials() {
    std::array<bool, 256> table{};
    for (unsigned char c : {'(', ')', '\\', '\r'}) table[c] = true;
    return table;
}
constexpr std::array<bool, 256> string_specials = make_string_specials();

// Hex digit values; 0xFF for every other byte.
constexpr std::array<std::uint8_t, 256> make_hex_values() {
    std::array<std::uint8_t, 256> table{};
    for (auto& value : table) value = 0xFF;
    for (int i = 0; i < 10; ++i) table['0' + i] = static_cast<std::uint8_t>(i);
    for (int i = 0; i < 6; ++i) {
        table['a' + i] = static_cast<std::uint8_t>(10 + i);
        table['A' + i] = static_cast<std::uint8_t>(10 + i);
    }
    return table;
}
constexpr std::array<std::uint8_t, 256> hex_values = make_hex_values();

// Bytes that text-like content is made of: printable ASCII and line white space.
constexpr std::array<bool, 256> make_text_bytes() {
    std::array<bool, 256> table{};
    for (int c = 0x20; c < 0x7F; ++c) table[c] = true;
    for (int c : {0x09, 0x0A, 0x0C, 0x0D}) table[c] = true;
    return table;
}
constexpr std::array<bool, 256> text_bytes = make_text_bytes();

inline void set_token(Token& token, TokenKind kind, std::size_t begin, std::size_t end) {
    token.kind = kind;
    token.begin = begin;
    token.end = end;
}

inline std::uint8_t kind_of(char c) { return byte_kinds[static_cast<unsigned char>(c)]; }

// How far past a candidate "EI" the bytes must read as content for it to end
// the image data.
constexpr std::size_t kContentProbeBytes = 64;

inline bool reads_as_content(std::string_view input, std::size_t from) {
    std::size_t end = std::min(input.size(), from + kContentProbeBytes);
    for (std::size_t i = from; i < end; ++i)
        if (!text_bytes[static_cast<unsigned char>(input[i])]) return false;
    return true;
}

// "EI" at `at`, followed by white space, a delimiter or the end.
inline bool is_image_end_at(std::string_view input, std::size_t at) {
    if (at + 2 > input.size() || input[at] != 'E' || input[at + 1] != 'I') return false;
    return at + 2 == input.size() || kind_of(input[at + 2]) != kRegular;
}

// Writes the unescaped form of a literal string's body to `out`; returns
// the number of bytes written.
inline std::size_t unescape_literal(std::string_view raw, char* out) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        char c = raw[i];
        if (c == '\r') {  // a CR or CR LF line end reads as LF
            out[n++] = '\n';
            if (i + 1 < raw.size() && raw[i + 1] == '\n') ++i;
            continue;
        }
        if (c != '\\' || i + 1 == raw.size()) {
            out[n++] = c;
            continue;
        }
        char e = raw[++i];
        switch (e) {
            case 'n': out[n++] = '\n'; break;
            case 'r': out[n++] = '\r'; break;
            case 't': out[n++] = '\t'; break;
            case 'b': out[n++] = '\b'; break;
            case 'f': out[n++] = '\f'; break;
            case '\r':  // a backslash before a line end continues the line
                if (i + 1 < raw.size() && raw[i + 1] == '\n') ++i;
                break;
            case '\n': break;
            default:
                if (e >= '0' && e <= '7') {
                    unsigned value = static_cast<unsigned>(e - '0');
                    for (int digits = 1; digits < 3 && i + 1 < raw.size() && raw[i + 1] >= '0' && raw[i + 1] <= '7'; ++digits)
                        value = value * 8 + static_cast<unsigned>(raw[++i] - '0');
                    out[n++] = static_cast<char>(value & 0xFF);
                } else {
                    out[n++] = e;  // "\(", "\)", "\\" and unknown escapes: the byte itself
                }
        }
    }
    return n;
}

// Writes a name with #xx escapes resolved; a "#" without two hex digits
// after it stays as it is.
inline std::size_t unescape_name(std::string_view raw, char* out) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '#' && i + 2 < raw.size()) {
            std::uint8_t high = hex_values[static_cast<unsigned char>(raw[i + 1])];
            std::uint8_t low = hex_values[static_cast<unsigned char>(raw[i + 2])];
            if (high != 0xFF && low != 0xFF) {
                out[n++] = static_cast<char>(high * 16 + low);
                i += 2;
                continue;
            }
        }
        out[n++] = raw[i];
    }
    return n;
}

// Powers of ten that a float holds exactly.
constexpr std::array<float, 11> kExactPowersOfTen{1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};

// Powers of ten that a double holds exactly.
constexpr std::array<double, 23> kExactDoublePowersOfTen{1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                          1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                          1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// A real of up to 19 digits whose digits, as an integer, a double holds
// exactly: one division gives the double nearest the value, and rounding
// that to a float gives the float nearest the value unless the double falls
// exactly halfway between two floats (the value may lie a little to either
// side). Nothing then; the caller reads it the long way. Every such value is
// within the range of normal floats, where a float keeps the top 24 of the
// double's 53 significant bits.
inline std::optional<float> exact_real(std::uint64_t mantissa, std::size_t fraction_digits) {
    if (mantissa > (std::uint64_t{1} << 53) || fraction_digits >= kExactDoublePowersOfTen.size()) return std::nullopt;
    const double quotient = static_cast<double>(mantissa) / kExactDoublePowersOfTen[fraction_digits];
    constexpr std::uint64_t kDroppedBits = (std::uint64_t{1} << 29) - 1;
    constexpr std::uint64_t kHalfway = std::uint64_t{1} << 28;
    if ((std::bit_cast<std::uint64_t>(quotient) & kDroppedBits) == kHalfway) return std::nullopt;
    return static_cast<float>(quotient);
}

// A real with too many digits for the exact quick path: read by the library,
// which rounds correctly. `digits` is the text after the sign.
[[gnu::noinline]] inline float parse_long_real(std::string_view digits, bool negative, bool nonzero_integer_part) {
    float value = 0.0f;
    auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, std::chars_format::fixed);
    (void)ptr;
    // Out of range means too large when the integer part is not zero, too small otherwise.
    if (ec == std::errc::result_out_of_range) value = nonzero_integer_part ? std::numeric_limits<float>::infinity() : 0.0f;
    return negative ? -value : value;
}

// A run of regular bytes read as a number or a keyword.
struct RegularRun {
    TokenKind kind = TokenKind::Keyword;  // Integer, Real or Keyword
    std::size_t end = 0;                  // offset just past the run
    std::int64_t integer = 0;
    float real = 0.0f;
};

inline unsigned digit_value(char c) { return static_cast<unsigned>(static_cast<unsigned char>(c)) - '0'; }

// A number written with an exponent ("1.0E-4", "-5e3"): the exponent marker
// at `marker` follows the digits of `digits_begin`..`marker`, and must be
// followed by an optional sign and at least one digit up to the run's end.
// Rare, so read by the library: the float nearest the value, infinite past
// the range of floats and zero below it. Nothing when the run goes on as a
// keyword.
struct ExponentNumber {
    std::size_t end = 0;
    float value = 0.0f;
};

[[gnu::noinline]] inline std::optional<ExponentNumber> scan_exponent(const char* data, std::size_t size,
                                                                     std::size_t digits_begin, std::size_t marker,
                                                                     bool negative) {
    std::size_t i = marker + 1;
    const bool negative_exponent = i < size && data[i] == '-';
    if (i < size && (data[i] == '-' || data[i] == '+')) ++i;
    const std::size_t exponent_digits_begin = i;
    while (i < size && digit_value(data[i]) < 10) ++i;
    if (i == exponent_digits_begin || (i < size && kind_of(data[i]) == kRegular)) return std::nullopt;
    ExponentNumber number{i, 0.0f};
    auto [ptr, ec] = std::from_chars(data + digits_begin, data + i, number.value, std::chars_format::scientific);
    if (ptr != data + i) return std::nullopt;  // not the whole run: read as a keyword
    if (ec == std::errc::result_out_of_range) {
        // Past the range of floats, too large or too small: the library
        // tells which in double precision, and the exponent's sign where
        // even that is out of range.
        double wide = 0.0;
        const bool too_large = std::from_chars(data + digits_begin, data + i, wide, std::chars_format::scientific).ec ==
                                       std::errc::result_out_of_range
                                   ? !negative_exponent
                                   : wide >= 1.0;
        number.value = too_large ? std::numeric_limits<float>::infinity() : 0.0f;
    }
    if (negative) number.value = -number.value;
    return number;
}

// Reads the run of regular bytes at `begin`: a number when it reads as one
// (an optional sign, digits with at most one ".", at least one digit, and
// an optional exponent "e" or "E" with an optional sign and digits), a
// keyword otherwise. The number's value is gathered in the same
// pass that finds its end: integer digits, then fraction digits, each a tight
// loop of one table-free compare and a multiply-add per byte. With
// `kZeroTerminated` a zero byte follows the input (as in a std::string):
// it ends every run of digits, so those loops need no bounds check.
template <bool kZeroTerminated = false>
[[gnu::always_inline]] inline RegularRun scan_regular(const char* data, std::size_t size, std::size_t begin) {
    RegularRun run;
    std::size_t i = begin;
    const bool negative = data[i] == '-';
    if (negative || data[i] == '+') ++i;
    const std::size_t digits_begin = i;
    // Past 19 digits the sum wraps; it is then never used (such numbers take
    // the library's path below).
    std::uint64_t mantissa = 0;
    for (unsigned d; (kZeroTerminated || i < size) && (d = digit_value(data[i])) < 10; ++i) mantissa = mantissa * 10 + d;
    const std::size_t integer_digits = i - digits_begin;
    std::size_t fraction_digits = 0;
    const bool dot = (kZeroTerminated || i < size) && data[i] == '.';
    if (dot) {
        const std::size_t fraction_begin = ++i;
        for (unsigned d; (kZeroTerminated || i < size) && (d = digit_value(data[i])) < 10; ++i)
            mantissa = mantissa * 10 + d;
        fraction_digits = i - fraction_begin;
    }
    const bool is_number = integer_digits + fraction_digits > 0 && (i == size || kind_of(data[i]) != kRegular);
    if (!is_number) {
        if (integer_digits + fraction_digits > 0 && (kZeroTerminated || i < size) && (data[i] == 'e' || data[i] == 'E')) {
            if (std::optional<ExponentNumber> number = scan_exponent(data, size, digits_begin, i, negative)) {
                run.kind = TokenKind::Real;
                run.end = number->end;
                run.real = number->value;
                return run;
            }
        }
        while ((kZeroTerminated || i < size) && kind_of(data[i]) == kRegular) ++i;
        run.end = i;
        return run;
    }
    run.end = i;
    // Up to 18 digits always fit a signed 64-bit integer; longer integers
    // are read as reals.
    if (!dot && integer_digits <= 18) {
        run.kind = TokenKind::Integer;
        auto value = static_cast<std::int64_t>(mantissa);
        run.integer = negative ? -value : value;
        return run;
    }
    run.kind = TokenKind::Real;
    // Up to 7 digits are exact in a float, as are the powers of ten up to
    // 1e10, so one division rounds correctly.
    if (integer_digits + fraction_digits <= 7) {
        float value = static_cast<float>(mantissa) / kExactPowersOfTen[fraction_digits];
        run.real = negative ? -value : value;
        return run;
    }
    // Up to 19 digits the sum holds every digit.
    if (integer_digits + fraction_digits <= 19) {
        if (std::optional<float> value = exact_real(mantissa, fraction_digits)) {
            run.real = negative ? -*value : *value;
            return run;
        }
    }
    bool nonzero_integer_part = false;
    for (std::size_t k = digits_begin; k < digits_begin + integer_digits; ++k) nonzero_integer_part |= data[k] != '0';
    run.real = parse_long_real(std::string_view(data + digits_begin, i - digits_begin), negative, nonzero_integer_part);
    return run;
}

}  // namespace detail

using namespace detail;

inline std::string_view Lexer::keep_unescaped(std::size_t length) {
    std::string_view kept(unescaped_ + unescaped_size_, length);
    unescaped_size_ += length;
    return kept;
}

[[gnu::always_inline]] inline std::size_t Lexer::skip_white_space() {
    // A local position: stores through the member would be redone for every byte.
    const char* data = input_.data();
    const std::size_t size = input_.size();
    std::size_t at = position_;
    while (at < size && kind_of(data[at]) == kWhite) ++at;
    position_ = at;
    return at;
}

inline void Lexer::next(Token& token) {
    if (image_data_next_) {
        image_data_next_ = false;
        return lex_inline_image_data(token);
    }
    const std::size_t size = input_.size();
    while (position_ < size) {
        while (position_ < size && kind_of(input_[position_]) == kWhite) ++position_;
        if (position_ == size) break;
        const std::size_t begin = position_;
        switch (kind_of(input_[begin])) {
            case kWhite: continue;
            case kPercent: {
                std::size_t end = begin + 1;
                while (end < size && input_[end] != '\r' && input_[end] != '\n') ++end;
                position_ = end;
                return set_token(token, TokenKind::Comment, begin, end);
            }
            case kSlash: lex_name(token, begin); break;
            case kOpenParen: lex_literal_string(token, begin); break;
            case kCloseParen:  // a stray closer is skipped
                note_fault("unbalanced ')'", begin);
                position_ = begin + 1;
                continue;
            case kLess:
                if (begin + 1 < size && input_[begin + 1] == '<') {
                    position_ = begin + 2;
                    set_token(token, TokenKind::DictOpen, begin, position_);
                } else {
                    lex_hex_string(token, begin);
                }
                break;
            case kGreater:
                if (begin + 1 < size && input_[begin + 1] == '>') {
                    position_ = begin + 2;
                    set_token(token, TokenKind::DictClose, begin, position_);
                    break;
                }
                note_fault("unexpected '>'", begin);
                position_ = begin + 1;
                continue;
            case kOpenBracket:
                position_ = begin + 1;
                set_token(token, TokenKind::ArrayOpen, begin, position_);
                break;
            case kCloseBracket:
                position_ = begin + 1;
                set_token(token, TokenKind::ArrayClose, begin, position_);
                break;
            case kBrace:
                note_fault("unexpected brace", begin);
                position_ = begin + 1;
                continue;
            default: lex_regular(token, begin); break;
        }
        if (in_image_dictionary_ || token.kind == TokenKind::Keyword) track_inline_image(token);
        return;
    }
    return set_token(token, TokenKind::End, size, size);
}

inline void Lexer::track_inline_image(const Token& token) {
    if (token.kind == TokenKind::Keyword) {
        if (token.bytes == "BI") {
            in_image_dictionary_ = true;
            last_key_is_length_ = false;
            image_length_.reset();
        } else if (token.bytes == "ID" && in_image_dictionary_) {
            in_image_dictionary_ = false;
            image_data_next_ = true;
        }
        last_key_is_length_ = false;
        return;
    }
    if (token.kind == TokenKind::Integer && last_key_is_length_) image_length_ = token.integer;
    last_key_is_length_ = token.kind == TokenKind::Name && (token.bytes == "L" || token.bytes == "Length");
}

inline void Lexer::lex_name(Token& token, std::size_t begin) {
    std::size_t end = begin + 1;
    while (end < input_.size() && kind_of(input_[end]) == kRegular) ++end;
    position_ = end;
    set_token(token, TokenKind::Name, begin, end);
    std::string_view raw = input_.substr(begin + 1, end - begin - 1);
    if (unescaped_ != nullptr && raw.find('#') != std::string_view::npos)
        token.bytes = keep_unescaped(unescape_name(raw, unescaped_ + unescaped_size_));
    else
        token.bytes = raw;
    return;
}

inline void Lexer::lex_literal_string(Token& token, std::size_t begin) {
    const std::size_t size = input_.size();
    std::size_t depth = 1;
    bool needs_unescape = false;
    std::size_t i = begin + 1;
    for (;;) {
        while (i < size && !string_specials[static_cast<unsigned char>(input_[i])]) ++i;
        if (i >= size) {  // not closed: the string runs to the end
            note_fault("unterminated string", begin);
            i = size;
            break;
        }
        char c = input_[i];
        if (c == '(') {
            ++depth;
        } else if (c == ')') {
            if (--depth == 0) break;
        } else {
            needs_unescape = true;
            if (c == '\\') ++i;  // the escaped byte changes nothing
        }
        ++i;
    }
    position_ = std::min(i + 1, size);
    set_token(token, TokenKind::String, begin, position_);
    std::string_view raw = input_.substr(begin + 1, i - begin - 1);
    if (unescaped_ != nullptr && needs_unescape)
        token.bytes = keep_unescaped(unescape_literal(raw, unescaped_ + unescaped_size_));
    else
        token.bytes = raw;
    return;
}

inline void Lexer::lex_hex_string(Token& token, std::size_t begin) {
    const std::size_t size = input_.size();
    char* out = unescaped_ != nullptr ? unescaped_ + unescaped_size_ : nullptr;
    std::size_t written = 0;
    int high = -1;
    std::size_t i = begin + 1;
    for (; i < size && input_[i] != '>'; ++i) {
        unsigned char c = static_cast<unsigned char>(input_[i]);
        std::uint8_t value = hex_values[c];
        if (value == 0xFF) {
            if (byte_kinds[c] != kWhite) note_fault("bad hex digit in string", i);
            continue;  // skipped, as common readers do
        }
        if (high < 0) {
            high = value;
        } else {
            if (out != nullptr) out[written] = static_cast<char>(high * 16 + value);
            ++written;
            high = -1;
        }
    }
    if (i >= size) note_fault("unterminated hex string", begin);  // the string runs to the end
    if (high >= 0) {  // an odd last digit reads as if followed by 0
        if (out != nullptr) out[written] = static_cast<char>(high * 16);
        ++written;
    }
    position_ = std::min(i + 1, size);
    set_token(token, TokenKind::HexString, begin, position_);
    token.bytes = out != nullptr ? keep_unescaped(written) : input_.substr(begin + 1, i - begin - 1);
    return;
}

inline void Lexer::lex_regular(Token& token, std::size_t begin) {
    RegularRun run = scan_regular(input_.data(), input_.size(), begin);
    position_ = run.end;
    set_token(token, run.kind, begin, run.end);
    token.bytes = input_.substr(begin, run.end - begin);
    if (run.kind == TokenKind::Integer) token.integer = run.integer;
    if (run.kind == TokenKind::Real) token.real = run.real;
}

inline void Lexer::lex_inline_image_data(Token& token) {
    const std::size_t size = input_.size();
    std::size_t begin = position_;
    if (begin < size && kind_of(input_[begin]) == kWhite) ++begin;  // the one separator after "ID"
    auto data_token = [&](std::size_t data_end, std::size_t next) {
        position_ = next;
        set_token(token, TokenKind::InlineImageData, begin, data_end);
        token.bytes = input_.substr(begin, data_end - begin);
    };
    // A declared length is trusted when "EI" follows the data it covers.
    if (image_length_ && *image_length_ >= 0 && static_cast<std::uint64_t>(*image_length_) <= size - begin) {
        std::size_t data_end = begin + static_cast<std::size_t>(*image_length_);
        std::size_t at = data_end;
        while (at < size && kind_of(input_[at]) == kWhite) ++at;
        if (is_image_end_at(input_, at)) return data_token(data_end, at + 2);
    }
    // Otherwise the data ends at an "EI" between white space (or the end),
    // preferably one after which the bytes read as content: binary image
    // data can hold " EI " by chance.
    std::size_t first_end = std::string_view::npos;
    bool probe = !no_content_after_ei_from_ || begin < *no_content_after_ei_from_;
    for (std::size_t at = input_.find("EI", begin); at != std::string_view::npos; at = input_.find("EI", at + 1)) {
        if (at > begin && kind_of(input_[at - 1]) != kWhite) continue;
        if (!is_image_end_at(input_, at)) continue;
        if (first_end == std::string_view::npos) first_end = at;
        if (!probe || (no_content_after_ei_from_ && at >= *no_content_after_ei_from_)) break;
        if (reads_as_content(input_, at + 2)) return data_token(at > begin ? at - 1 : at, at + 2);
    }
    if (probe && (!no_content_after_ei_from_ || begin < *no_content_after_ei_from_)) no_content_after_ei_from_ = begin;
    if (first_end == std::string_view::npos) {  // no end: the data runs to the end of the input
        note_fault("inline image without EI", begin);
        return data_token(size, size);
    }
    return data_token(first_end > begin ? first_end - 1 : first_end, first_end + 2);
}

}  // namespace folioscope::content_lexing
