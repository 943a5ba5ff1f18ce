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
#include "content/content_operations.hpp"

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

// A keyword that starts as a number does ("1..5", "--5", "4-") is a number
// written wrongly, never an operator: no operator starts with a digit, a
// sign or a full stop.
bool is_malformed_number(std::string_view word) {
    const char first = word[0];
    return (first >= '0' && first <= '9') || first == '-' || first == '+' || first == '.';
}

// The operators of content streams. Inside an array or dictionary only one
// of these closes what is open; any other keyword is a value written wrongly.
constexpr std::uint32_t kContentOperators[] = {
    operator_code("b"),   operator_code("B"),   operator_code("b*"),  operator_code("B*"), operator_code("BDC"),
    operator_code("BI"),  operator_code("BMC"), operator_code("BT"),  operator_code("BX"), operator_code("c"),
    operator_code("cm"),  operator_code("CS"),  operator_code("cs"),  operator_code("d"),  operator_code("d0"),
    operator_code("d1"),  operator_code("Do"),  operator_code("DP"),  operator_code("EI"), operator_code("EMC"),
    operator_code("ET"),  operator_code("EX"),  operator_code("f"),   operator_code("F"),  operator_code("f*"),
    operator_code("G"),   operator_code("g"),   operator_code("gs"),  operator_code("h"),  operator_code("i"),
    operator_code("ID"),  operator_code("j"),   operator_code("J"),   operator_code("K"),  operator_code("k"),
    operator_code("l"),   operator_code("m"),   operator_code("M"),   operator_code("MP"), operator_code("n"),
    operator_code("q"),   operator_code("Q"),   operator_code("re"),  operator_code("RG"), operator_code("rg"),
    operator_code("ri"),  operator_code("s"),   operator_code("S"),   operator_code("SC"), operator_code("sc"),
    operator_code("SCN"), operator_code("scn"), operator_code("sh"),  operator_code("T*"), operator_code("Tc"),
    operator_code("Td"),  operator_code("TD"),  operator_code("Tf"),  operator_code("Tj"), operator_code("TJ"),
    operator_code("TL"),  operator_code("Tm"),  operator_code("Tr"),  operator_code("Ts"), operator_code("Tw"),
    operator_code("Tz"),  operator_code("v"),   operator_code("w"),   operator_code("W"),  operator_code("W*"),
    operator_code("y"),   operator_code("'"),   operator_code("\""),
};

bool is_content_operator(std::string_view word) {
    const std::uint32_t code = operator_code(word);
    return code != 0 && std::ranges::find(kContentOperators, code) != std::end(kContentOperators);
}

// A keyword of one to three bytes that is neither a reference's "R", an
// inline image's "BI" nor a number written wrongly: outside arrays and
// dictionaries, an operation.
bool is_plain_operator(std::string_view word) {
    if (word.size() > 3 || is_malformed_number(word)) return false;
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

    void run();

private:
    void take(const Token& token);
    enum class PlainToken : std::uint8_t { Other, Operand, Keyword, ArrayOpen, ArrayClose };
    PlainToken take_plain_token(std::string_view content, std::size_t begin, std::size_t& end);
    PlainToken take_plain_delimited(std::string_view content, std::size_t begin, std::size_t& end);
    void take_keyword(std::string_view word, std::size_t offset);
    bool inline_image_open() const;
    bool close_open_containers(bool keep_inline_image);
    void open(OpenContainer::Kind kind, std::size_t offset);
    void close(OpenContainer::Kind kind, std::size_t offset);
    void close_dictionary(const OpenContainer& container);
    void drop_bad_entries(std::size_t first);
    void note(std::string_view message, std::size_t offset) { lexer_->note_fault(message, offset); }
    void push(const Operand& operand);
    void grow_operands();
    void move_into_elements(std::size_t first, OperandKind kind);
    bool fold_reference();
    void emit(std::string_view op);
    bool over_limits();
    void finish_views();

    ContentOperations& out_;
    content_lexing::Lexer* lexer_ = nullptr;
    std::vector<Operand> gathered_;  // elements of the open arrays and dictionaries
    std::vector<OpenContainer> open_;
    std::size_t first_operand_ = 0;  // the next operation's first operand in out_.operands_
    bool stopped_ = false;           // over a limit: nothing more is kept
    bool halted_ = false;            // at a fault that cannot be passed: what was read is kept
    std::size_t tokens_before_count_ = 0;  // tokens that cannot pass the operand limit
};

std::size_t ContentOperations::held_bytes() const {
    return content_->size() + operations_.size() * sizeof(Operation) +
           (operands_.size() + elements_.size()) * sizeof(Operand);
}

void ContentParser::run() {
    const std::string_view content = *out_.content_;
    out_.unescaped_ = std::make_unique_for_overwrite<char[]>(content.size() + 1);
    // Typical content has an operation every 10 to 20 bytes and an operand
    // every 4 to 8; room for the denser end spares the lists from growing
    // (pages not written to are not taken from the system).
    out_.operations_.reserve(std::min<std::size_t>(content.size() / 8, quorvane::limits::pdf_content_operations) + 1);
    out_.operands_.reserve(std::min<std::size_t>(content.size() / 4, quorvane::limits::pdf_content_operands) + 1);
    content_lexing::Lexer lexer(content, out_.unescaped_.get());
    lexer_ = &lexer;
    Token token;
    // Only the lexer's own tokens change its state: the plain tokens read
    // here leave it between plain tokens.
    bool plain_next = lexer.between_plain_tokens();
    while (!stopped_ && !halted_) {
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
                if (plain == PlainToken::ArrayOpen)
                    open(OpenContainer::Kind::Array, begin);
                else
                    close(OpenContainer::Kind::Array, begin);
                continue;
            }
            if (plain == PlainToken::Keyword) {
                lexer.move_to(end);
                std::string_view word = content.substr(begin, end - begin);
                if (is_plain_operator(word) && open_.empty())
                    emit(word);
                else
                    take_keyword(word, begin);
                plain_next = lexer.between_plain_tokens();
                continue;
            }
        }
        lexer.next(token);
        plain_next = lexer.between_plain_tokens();
        if (token.kind == TokenKind::End) break;
        take(token);
        plain_next = lexer.between_plain_tokens();
    }
    if (stopped_) {
        out_.over_limit_ = true;
        out_.operations_.clear();
        out_.operands_.clear();
        out_.elements_.clear();
        return;
    }
    if (!open_.empty() && !halted_) {
        // Still open at the end: with the operands after the last operator,
        // they belong to no operation.
        const OpenContainer& innermost = open_.back();
        note(innermost.kind == OpenContainer::Kind::Array        ? "unterminated array"
             : innermost.kind == OpenContainer::Kind::Dictionary ? "unterminated dictionary"
                                                                 : "inline image without ID",
             innermost.offset);
    }
    out_.operands_.resize(first_operand_);  // operands after the last operator belong to none
    finish_views();
    if (const auto& fault = lexer.fault()) out_.fault_ = ContentError{at_offset(fault->message, fault->offset), fault->offset};
}

inline void ContentParser::take(const Token& token) {
    Operand operand;
    switch (token.kind) {
        case TokenKind::Comment:
        case TokenKind::End: return;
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
            return;
    }
    push(operand);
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

void ContentParser::take_keyword(std::string_view word, std::size_t offset) {
    // Operators are one to three bytes; the few keywords that are values are
    // told apart by their length first.
    switch (word.size()) {
        case 1:
            if (word[0] == 'R' && fold_reference()) return;
            break;
        case 4:
        case 5:
            if (word == "true" || word == "false") {
                Operand operand;
                operand.kind = OperandKind::Boolean;
                operand.boolean = word == "true";
                push(operand);
                return;
            }
            if (word == "null") {
                push(Operand{});
                return;
            }
            break;
        default: break;
    }
    // A number written wrongly, and inside an array or dictionary any word
    // that is no operator, stands in its place as a value that is no
    // number: the operation it belongs to is read without it.
    if (is_malformed_number(word) || (!open_.empty() && !is_content_operator(word))) {
        push(Operand{});
        return;
    }
    if (!open_.empty()) {
        const bool image_data = word == "ID" && inline_image_open();
        if (!image_data || open_.back().kind != OpenContainer::Kind::InlineImage)
            note("operator inside an array or dictionary", offset);
        // What is open is closed before the operator, as if its closers had
        // been written; "ID" closes down to its inline image dictionary.
        // The lexer follows an inline image dictionary too; it leaves a
        // dropped one unless this operator starts the next.
        if (close_open_containers(image_data) && word != "BI") lexer_->abandon_inline_image();
        if (image_data) {
            OpenContainer container = open_.back();
            open_.pop_back();
            return close_dictionary(container);
        }
    }
    if (word == "BI") return open(OpenContainer::Kind::InlineImage, offset);
    emit(word);
}

bool ContentParser::inline_image_open() const {
    return std::any_of(open_.begin(), open_.end(),
                       [](const OpenContainer& container) { return container.kind == OpenContainer::Kind::InlineImage; });
}

// Closes the open arrays and dictionaries, innermost first, down to an
// inline image dictionary when `keep_inline_image` is set. Without it an
// open inline image dictionary is dropped with its entries; the result says
// whether one was.
bool ContentParser::close_open_containers(bool keep_inline_image) {
    bool dropped_image = false;
    while (!open_.empty()) {
        const OpenContainer container = open_.back();
        if (container.kind == OpenContainer::Kind::InlineImage) {
            if (keep_inline_image) return false;
            gathered_.resize(container.first);
            open_.pop_back();
            dropped_image = true;
            continue;
        }
        open_.pop_back();
        if (container.kind == OpenContainer::Kind::Array)
            move_into_elements(container.first, OperandKind::Array);
        else
            close_dictionary(container);
    }
    return dropped_image;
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

// Nesting deeper than the limit is the one fault that reading cannot pass.
void ContentParser::open(OpenContainer::Kind kind, std::size_t offset) {
    if (open_.size() >= quorvane::limits::pdf_content_nesting) {
        note("arrays and dictionaries nested too deeply", offset);
        halted_ = true;
        return;
    }
    open_.push_back(OpenContainer{kind, gathered_.size(), offset});
}

// A closer that does not close the innermost open container is skipped.
void ContentParser::close(OpenContainer::Kind kind, std::size_t offset) {
    if (open_.empty() || open_.back().kind != kind) {
        note(kind == OpenContainer::Kind::Array ? "unexpected ']'" : "unexpected '>>'", offset);
        return;
    }
    OpenContainer container = open_.back();
    open_.pop_back();
    if (kind == OpenContainer::Kind::Array) {
        move_into_elements(container.first, OperandKind::Array);
        return;
    }
    close_dictionary(container);
}

void ContentParser::close_dictionary(const OpenContainer& container) {
    std::size_t count = gathered_.size() - container.first;
    bool sound = count % 2 == 0;
    for (std::size_t i = container.first; sound && i < gathered_.size(); i += 2)
        sound = gathered_[i].kind == OperandKind::Name;
    if (!sound) {
        note("dictionary with a key that is not a name or has no value", container.offset);
        drop_bad_entries(container.first);
    }
    move_into_elements(container.first, OperandKind::Dictionary);
}

// Keeps the entries from `first` on whose key is a name, in order; a value
// whose key is not a name is read as the next key, and a last key without a
// value is dropped.
void ContentParser::drop_bad_entries(std::size_t first) {
    std::size_t kept = first;
    std::size_t i = first;
    while (i + 1 < gathered_.size()) {
        if (gathered_[i].kind != OperandKind::Name) {
            ++i;
            continue;
        }
        gathered_[kept++] = gathered_[i];
        gathered_[kept++] = gathered_[i + 1];
        i += 2;
    }
    gathered_.resize(kept);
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

ContentOperations tokenize_content(std::string content) {
    ContentOperations result;
    ContentParser parser(result, std::move(content));
    parser.run();
    return result;
}

}  // namespace folioscope
