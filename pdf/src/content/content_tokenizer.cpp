// Content bytes to operations: tokens are gathered on one explicit stack (no
// recursion), arrays and dictionaries are moved into the flat operand list
// when they close, and an operator takes the operands gathered since the
// previous one. The common tokens (numbers, plain names and strings, array
// brackets, operators) are read by the parser's own loop straight into
// operands; the lexer's general token serves the rest.
#include <algorithm>
#include <limits>

#include "content/content_lexer.hpp"
#include "core/limits.hpp"
#include "pdf/content/content_operations.hpp"

namespace folioscope {

std::string_view Operand::text() const {
    switch (kind) {
        case OperandKind::Name:
        case OperandKind::String:
        case OperandKind::InlineImageData: return {bytes, size};
        default: return {};
    }
}

std::span<const Operand> Operand::items() const {
    if (kind != OperandKind::Array && kind != OperandKind::Dictionary) return {};
    return {elements, size};
}

const Operand* Operand::find(std::string_view key) const {
    if (kind != OperandKind::Dictionary) return nullptr;
    std::span<const Operand> entries = items();
    for (std::size_t i = 0; i + 1 < entries.size(); i += 2)
        if (entries[i].text() == key) return &entries[i + 1];
    return nullptr;
}

namespace {

using content_lexing::Token;
using content_lexing::TokenKind;

// A keyword of one to three bytes that is neither a reference's "R" nor an
// inline image's "BI": outside arrays and dictionaries, an operation.
bool is_plain_operator(std::string_view word) {
    if (word.size() > 3) return false;
    if (word.size() == 1) return word[0] != 'R';
    return word.size() != 2 || word[0] != 'B' || word[1] != 'I';
}

Operand view_operand(OperandKind kind, std::string_view bytes) {
    Operand operand;
    operand.kind = kind;
    operand.bytes = bytes.data();
    operand.size = static_cast<std::uint32_t>(bytes.size());
    return operand;
}

std::string at_offset(std::string_view message, std::size_t offset) {
    std::string text(message);
    text += " at content byte ";
    text += std::to_string(offset);
    return text;
}

// An array, dictionary or inline image dictionary not yet closed; its
// elements so far are the gathered operands from `first` on.
struct OpenContainer {
    enum class Kind : std::uint8_t { Array, Dictionary, InlineImage } kind;
    std::size_t first = 0;
    std::size_t offset = 0;
};

}  // namespace

class ContentParser {
public:
    ContentParser(ContentOperations& out, std::string content) : out_(out) { *out_.content_ = std::move(content); }

    std::optional<ContentError> run();

private:
    std::optional<ContentError> take(const Token& token);
    enum class PlainToken : std::uint8_t { Other, Operand, Keyword, ArrayOpen, ArrayClose };
    PlainToken take_plain_token(std::string_view content, std::size_t begin, std::size_t& end);
    PlainToken take_plain_delimited(std::string_view content, std::size_t begin, std::size_t& end);
    std::optional<ContentError> take_keyword(std::string_view word, std::size_t offset);
    std::optional<ContentError> open(OpenContainer::Kind kind, std::size_t offset);
    std::optional<ContentError> close(OpenContainer::Kind kind, std::size_t offset);
    std::optional<ContentError> close_dictionary(const OpenContainer& container, std::size_t offset);
    void push(const Operand& operand);
    void grow_operands();
    void move_into_elements(std::size_t first, OperandKind kind);
    bool fold_reference();
    void emit(std::string_view op);
    bool over_limits();
    void finish_views();

    static ContentError error(std::string_view message, std::size_t offset) {
        return ContentError{at_offset(message, offset), offset};
    }

    ContentOperations& out_;
    std::vector<Operand> gathered_;  // elements of the open arrays and dictionaries
    std::vector<OpenContainer> open_;
    std::size_t first_operand_ = 0;  // the next operation's first operand in out_.operands_
    bool stopped_ = false;           // over a limit: nothing more is kept
    std::size_t tokens_before_count_ = 0;  // tokens that cannot pass the operand limit
};

std::size_t ContentOperations::held_bytes() const {
    return content_->size() + operations_.size() * sizeof(Operation) +
           (operands_.size() + elements_.size()) * sizeof(Operand);
}

std::optional<ContentError> ContentParser::run() {
    const std::string_view content = *out_.content_;
    out_.unescaped_ = std::make_unique_for_overwrite<char[]>(content.size() + 1);
    // Typical content has an operation every 10 to 20 bytes and an operand
    // every 4 to 8; room for the denser end spares the lists from growing
    // (pages not written to are not taken from the system).
    out_.operations_.reserve(std::min<std::size_t>(content.size() / 8, quorvane::limits::pdf_content_operations) + 1);
    out_.operands_.reserve(std::min<std::size_t>(content.size() / 4, quorvane::limits::pdf_content_operands) + 1);
    content_lexing::Lexer lexer(content, out_.unescaped_.get());
    Token token;
    // Only the lexer's own tokens change its state: the plain tokens read
    // here leave it between plain tokens.
    bool plain_next = lexer.between_plain_tokens();
    while (!stopped_) {
        if (over_limits()) {
            stopped_ = true;
            break;
        }
        if (plain_next) {
            const std::size_t begin = lexer.skip_white_space();
            if (begin == content.size()) break;
            std::size_t end = begin;
            PlainToken plain = take_plain_token(content, begin, end);
            if (plain == PlainToken::Operand) {
                lexer.move_to(end);
                continue;
            }
            if (plain == PlainToken::ArrayOpen || plain == PlainToken::ArrayClose) {
                lexer.move_to(end);
                auto failure = plain == PlainToken::ArrayOpen ? open(OpenContainer::Kind::Array, begin)
                                                              : close(OpenContainer::Kind::Array, begin);
                if (failure) return failure;
                continue;
            }
            if (plain == PlainToken::Keyword) {
                lexer.move_to(end);
                std::string_view word = content.substr(begin, end - begin);
                if (is_plain_operator(word) && open_.empty()) {
                    emit(word);
                } else if (auto failure = take_keyword(word, begin)) {
                    return failure;
                }
                continue;
            }
        }
        lexer.next(token);
        plain_next = lexer.between_plain_tokens();
        if (token.kind == TokenKind::End) break;
        if (auto failure = take(token)) return failure;
    }
    if (stopped_) {
        out_.over_limit_ = true;
        out_.operations_.clear();
        out_.operands_.clear();
        out_.elements_.clear();
        return std::nullopt;
    }
    if (!open_.empty()) {
        const OpenContainer& innermost = open_.back();
        const char* what = innermost.kind == OpenContainer::Kind::Array        ? "unterminated array"
                           : innermost.kind == OpenContainer::Kind::Dictionary ? "unterminated dictionary"
                                                                                : "inline image without ID";
        return error(what, innermost.offset);
    }
    out_.operands_.resize(first_operand_);  // operands after the last operator belong to none
    finish_views();
    return std::nullopt;
}

inline std::optional<ContentError> ContentParser::take(const Token& token) {
    Operand operand;
    switch (token.kind) {
        case TokenKind::Error: return error(token.bytes, token.begin);
        case TokenKind::Comment:
        case TokenKind::End: return std::nullopt;
        case TokenKind::Integer:
            operand.kind = OperandKind::Integer;
            operand.integer = token.integer;
            break;
        case TokenKind::Real:
            operand.kind = OperandKind::Real;
            operand.real = token.real;
            break;
        case TokenKind::Name: operand = view_operand(OperandKind::Name, token.bytes); break;
        case TokenKind::String: operand = view_operand(OperandKind::String, token.bytes); break;
        case TokenKind::HexString:
            operand = view_operand(OperandKind::String, token.bytes);
            operand.hex = true;
            break;
        case TokenKind::ArrayOpen: return open(OpenContainer::Kind::Array, token.begin);
        case TokenKind::DictOpen: return open(OpenContainer::Kind::Dictionary, token.begin);
        case TokenKind::ArrayClose: return close(OpenContainer::Kind::Array, token.begin);
        case TokenKind::DictClose: return close(OpenContainer::Kind::Dictionary, token.begin);
        case TokenKind::Keyword: return take_keyword(token.bytes, token.begin);
        case TokenKind::InlineImageData:
            push(view_operand(OperandKind::InlineImageData, token.bytes));
            emit("BI");
            return std::nullopt;
    }
    push(operand);
    return std::nullopt;
}

// The tokens that make most of any content (numbers, names without escapes,
// literal strings without escapes or nested parentheses, array brackets and
// keywords other than "BI") are read here without the lexer's general token:
// a number, name or string straight into an operand, a keyword or bracket
// only found (the caller takes it). `end` is set past the token; nothing is
// read for any other token. `content` is the parser's std::string, so a zero
// byte follows it.
[[gnu::always_inline]] inline ContentParser::PlainToken ContentParser::take_plain_token(std::string_view content,
                                                                                        std::size_t begin,
                                                                                        std::size_t& end) {
    using namespace content_lexing::detail;
    const char* data = content.data();
    const std::size_t size = content.size();
    if (kind_of(data[begin]) != kRegular) return take_plain_delimited(content, begin, end);
    RegularRun run = scan_regular<true>(data, size, begin);
    Operand operand;
    if (run.kind == TokenKind::Integer) {
        operand.kind = OperandKind::Integer;
        operand.integer = run.integer;
    } else if (run.kind == TokenKind::Real) {
        operand.kind = OperandKind::Real;
        operand.real = run.real;
    } else {
        // "BI" starts an inline image, whose dictionary and data the lexer follows.
        if (run.end - begin == 2 && data[begin] == 'B' && data[begin + 1] == 'I') return PlainToken::Other;
        end = run.end;
        return PlainToken::Keyword;
    }
    end = run.end;
    push(operand);
    return PlainToken::Operand;
}

// The plain tokens that start with a delimiter: names, literal strings and
// array brackets.
[[gnu::always_inline]] inline ContentParser::PlainToken ContentParser::take_plain_delimited(std::string_view content,
                                                                                            std::size_t begin,
                                                                                            std::size_t& end) {
    using namespace content_lexing::detail;
    const char* data = content.data();
    const std::size_t size = content.size();
    switch (kind_of(data[begin])) {
        case kSlash: {
            // The zero byte after the content ends the name as any delimiter does.
            std::size_t i = begin + 1;
            while (plain_name_bytes[static_cast<unsigned char>(data[i])]) ++i;
            if (i < size && kind_of(data[i]) == kRegular) return PlainToken::Other;  // "#": an escape to resolve
            end = i;
            push(view_operand(OperandKind::Name, content.substr(begin + 1, i - begin - 1)));
            return PlainToken::Operand;
        }
        case kOpenParen: {
            std::size_t i = begin + 1;
            while (i < size && !string_specials[static_cast<unsigned char>(data[i])]) ++i;
            if (i == size || data[i] != ')') return PlainToken::Other;  // escapes, a line end to convert or nesting
            end = i + 1;
            push(view_operand(OperandKind::String, content.substr(begin + 1, i - begin - 1)));
            return PlainToken::Operand;
        }
        case kOpenBracket: end = begin + 1; return PlainToken::ArrayOpen;
        case kCloseBracket: end = begin + 1; return PlainToken::ArrayClose;
        default: return PlainToken::Other;
    }
}

std::optional<ContentError> ContentParser::take_keyword(std::string_view word, std::size_t offset) {
    // Operators are one to three bytes; the few keywords that are values are
    // told apart by their length first.
    switch (word.size()) {
        case 1:
            if (word[0] == 'R' && fold_reference()) return std::nullopt;
            break;
        case 4:
        case 5:
            if (word == "true" || word == "false") {
                Operand operand;
                operand.kind = OperandKind::Boolean;
                operand.boolean = word == "true";
                push(operand);
                return std::nullopt;
            }
            if (word == "null") {
                push(Operand{});
                return std::nullopt;
            }
            break;
        default: break;
    }
    if (!open_.empty()) {
        if (word == "ID" && open_.back().kind == OpenContainer::Kind::InlineImage) {
            OpenContainer container = open_.back();
            open_.pop_back();
            return close_dictionary(container, offset);
        }
        return error("operator " + std::string(word.substr(0, 32)) + " inside an array or dictionary", offset);
    }
    if (word == "BI") return open(OpenContainer::Kind::InlineImage, offset);
    emit(word);
    return std::nullopt;
}

[[gnu::always_inline]] inline void ContentParser::push(const Operand& operand) {
    if (open_.empty()) {
        if (out_.operands_.size() == out_.operands_.capacity()) grow_operands();
        out_.operands_.push_back(operand);
    } else {
        gathered_.push_back(operand);
    }
}

// The operations made so far view the operand list, so it grows here, where
// their views are moved along: operations take consecutive runs of the list
// from its start.
[[gnu::noinline]] void ContentParser::grow_operands() {
    out_.operands_.reserve(2 * out_.operands_.capacity() + 16);
    const Operand* next = out_.operands_.data();
    for (Operation& operation : out_.operations_) {
        operation.operands = std::span<const Operand>(next, operation.operands.size());
        next += operation.operands.size();
    }
}

std::optional<ContentError> ContentParser::open(OpenContainer::Kind kind, std::size_t offset) {
    if (open_.size() >= quorvane::limits::pdf_content_nesting) return error("arrays and dictionaries nested too deeply", offset);
    open_.push_back(OpenContainer{kind, gathered_.size(), offset});
    return std::nullopt;
}

std::optional<ContentError> ContentParser::close(OpenContainer::Kind kind, std::size_t offset) {
    if (open_.empty() || open_.back().kind != kind)
        return error(kind == OpenContainer::Kind::Array ? "unexpected ']'" : "unexpected '>>'", offset);
    OpenContainer container = open_.back();
    open_.pop_back();
    if (kind == OpenContainer::Kind::Array) {
        move_into_elements(container.first, OperandKind::Array);
        return std::nullopt;
    }
    return close_dictionary(container, offset);
}

std::optional<ContentError> ContentParser::close_dictionary(const OpenContainer& container, std::size_t offset) {
    std::size_t count = gathered_.size() - container.first;
    if (count % 2 != 0) return error("dictionary key without a value", offset);
    for (std::size_t i = container.first; i < gathered_.size(); i += 2)
        if (gathered_[i].kind != OperandKind::Name) return error("dictionary key that is not a name", container.offset);
    move_into_elements(container.first, OperandKind::Dictionary);
    return std::nullopt;
}

// The gathered operands from `first` on become the elements of one Array or
// Dictionary operand, which takes their place at the enclosing level.
void ContentParser::move_into_elements(std::size_t first, OperandKind kind) {
    Operand container;
    container.kind = kind;
    container.size = static_cast<std::uint32_t>(gathered_.size() - first);
    container.integer = static_cast<std::int64_t>(out_.elements_.size());  // a position until finish_views
    out_.elements_.insert(out_.elements_.end(), gathered_.begin() + static_cast<std::ptrdiff_t>(first), gathered_.end());
    gathered_.resize(first);
    push(container);
}

// "n g R" after two integers that can name an object: one Reference.
bool ContentParser::fold_reference() {
    std::vector<Operand>& level = open_.empty() ? out_.operands_ : gathered_;
    std::size_t level_first = open_.empty() ? first_operand_ : open_.back().first;
    if (level.size() < level_first + 2) return false;
    const Operand& number = level[level.size() - 2];
    const Operand& generation = level.back();
    if (number.kind != OperandKind::Integer || generation.kind != OperandKind::Integer) return false;
    if (number.integer < 0 || number.integer > std::numeric_limits<std::uint32_t>::max()) return false;
    if (generation.integer < 0 || generation.integer > std::numeric_limits<std::uint16_t>::max()) return false;
    Operand reference;
    reference.kind = OperandKind::Reference;
    reference.integer = number.integer;
    reference.size = static_cast<std::uint32_t>(generation.integer);
    level.resize(level.size() - 2);
    level.push_back(reference);
    return true;
}

[[gnu::always_inline]] inline void ContentParser::emit(std::string_view op) {
    if (out_.operations_.size() >= quorvane::limits::pdf_content_operations) {
        stopped_ = true;
        return;
    }
    const std::size_t count = out_.operands_.size() - first_operand_;
    out_.operations_.push_back(Operation{op, std::span<const Operand>(out_.operands_.data() + first_operand_, count)});
    first_operand_ = out_.operands_.size();
}

// Whether the operands kept so far pass the limit, asked before every token.
// A token adds at most one operand (a closed array or dictionary replaces its
// elements' places with one; a reference replaces two integers), so after a
// count that leaves room for n more, the next n tokens cannot pass it and
// need no count.
inline bool ContentParser::over_limits() {
    if (tokens_before_count_ > 0) {
        --tokens_before_count_;
        return false;
    }
    const std::size_t kept = out_.operands_.size() + out_.elements_.size() + gathered_.size();
    if (kept > quorvane::limits::pdf_content_operands) return true;
    tokens_before_count_ = quorvane::limits::pdf_content_operands - kept;
    return false;
}

// The operand lists are complete: positions of elements become pointers.
void ContentParser::finish_views() {
    const Operand* elements = out_.elements_.data();
    if (!out_.elements_.empty()) {  // else there is no array or dictionary
        for (std::vector<Operand>* list : {&out_.operands_, &out_.elements_})
            for (Operand& value : *list)
                if (value.kind == OperandKind::Array || value.kind == OperandKind::Dictionary)
                    value.elements = elements + value.integer;
    }
}

std::expected<ContentOperations, ContentError> tokenize_content(std::string content) {
    ContentOperations result;
    ContentParser parser(result, std::move(content));
    if (auto failure = parser.run()) return std::unexpected(std::move(*failure));
    return result;
}

}  // namespace folioscope
