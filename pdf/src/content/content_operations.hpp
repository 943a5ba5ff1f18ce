#pragma once
// The content of a page (or form) decoded into operations: an operator
// keyword with the operands written before it.
//
//   ContentOperations content = tokenize_content(std::move(bytes));
//   if (content.over_operation_limit()) ... // treat the page as empty
//   if (content.fault()) ... // damaged content, read as far as it could be
//   for (const Operation& operation : content.operations()) {
//       if (operation.op == "Tf" && operation.operands.size() >= 2) {
//           std::string_view font = operation.operands[0].text();   // a Name
//           std::optional<float> size = operation.operands[1].number();
//       }
//   }
//
// Operands are typed values. Names, strings and inline image data are views
// into the content (or, when they had to be unescaped, into a buffer that the
// same object owns); arrays and dictionaries are spans of further operands.
// Every view lives as long as the `ContentOperations` it came from, which can
// be moved freely.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace folioscope {

enum class OperandKind : std::uint8_t {
    Null,
    Boolean,
    Integer,
    Real,
    Name,             // bytes after "/", with #xx escapes resolved
    String,           // literal (...) or hex <...> string, unescaped
    Array,            // elements in order
    Dictionary,       // key, value, key, value, ...: every key is a Name
    Reference,        // "n g R": object number and generation
    InlineImageData,  // the raw bytes between "ID" and "EI"
};

struct Operand {
    OperandKind kind = OperandKind::Null;
    bool hex = false;        // a String written as <...>
    std::uint32_t size = 0;  // bytes of a Name, String or image data; operands of an Array or
                             // Dictionary; the generation of a Reference
    union {
        std::int64_t integer = 0;  // Integer; the object number of a Reference
        bool boolean;
        float real;
        const char* bytes;
        const Operand* elements;
    };

    bool is_number() const { return kind == OperandKind::Integer || kind == OperandKind::Real; }
    // The value of a number as a 32-bit float; nothing for other kinds.
    std::optional<float> number() const {
        if (kind == OperandKind::Real) return real;
        if (kind == OperandKind::Integer) return static_cast<float>(integer);
        return std::nullopt;
    }
    // The value of a number, or `fallback` for an operand of another kind.
    float number_or(float fallback) const { return number().value_or(fallback); }
    // The bytes of a Name, String or InlineImageData; empty for other kinds.
    std::string_view text() const;
    // The operands of an Array or Dictionary; empty for other kinds.
    std::span<const Operand> items() const;
    // The value of `key` in a Dictionary (the first entry with that key).
    const Operand* find(std::string_view key) const;
};

struct Operation {
    std::string_view op;  // the operator keyword, for example "Tj" or "BI"
    std::span<const Operand> operands;
};

// An operator keyword of one to three bytes as one number (its length, then
// its bytes), so that an interpreter picks the operator in a
// switch rather than comparing text with each name in turn. Any other
// keyword gives 0, which no operator has.
constexpr std::uint32_t operator_code(std::string_view op) {
    if (op.empty() || op.size() > 3) return 0;
    std::uint32_t code = static_cast<std::uint32_t>(op.size());
    for (char c : op) code = (code << 8) | static_cast<unsigned char>(c);
    return code;
}

// The first fault of damaged content; `message` names the fault and its
// byte offset in the content.
struct ContentError {
    std::string message;
    std::size_t offset = 0;
};

class ContentOperations {
public:
    ContentOperations() = default;

    std::span<const Operation> operations() const { return operations_; }
    // True when the content holds more operations (or more operands) than
    // the interpreter walks; no operation is kept then.
    bool over_operation_limit() const { return over_limit_; }
    std::string_view content() const { return *content_; }
    // The first fault read past in damaged content; nothing for sound content.
    const std::optional<ContentError>& fault() const { return fault_; }
    // The bytes these operations hold: the content and the operation and
    // operand tables, which for dense content are many times its size.
    std::size_t held_bytes() const;

private:
    friend class ContentParser;

    std::unique_ptr<std::string> content_ = std::make_unique<std::string>();
    std::unique_ptr<char[]> unescaped_;  // names and strings that needed unescaping
    std::vector<Operand> operands_;      // the operations' operands, in order
    std::vector<Operand> elements_;      // the elements of arrays and dictionaries
    std::vector<Operation> operations_;
    bool over_limit_ = false;
    std::optional<ContentError> fault_;
};

// Decodes content bytes into operations. Comments are skipped; an inline
// image ("BI" key/value pairs "ID" data "EI") becomes one operation "BI"
// whose operands end with the image's Dictionary and its InlineImageData.
//
// Never fails: damaged content is read as common readers read it, and its
// first fault is kept in `fault()`. A closing delimiter without its opening
// one and a bad hex digit are skipped; a string or inline image data without
// its end runs to the end of the content; an operator inside an array or
// dictionary closes what is open first; a dictionary entry whose key is not
// a name, or a key without a value, is dropped; arrays, dictionaries and an
// inline image dictionary still open at the end are dropped with the
// operands after the last operator. Nesting deeper than the limit cannot be
// passed: the operations before it are kept and reading stops there.
// Content with more than `limits::pdf_content_operations` operations is not an
// error either: the result is empty and flagged `over_operation_limit`.
ContentOperations tokenize_content(std::string content);

}  // namespace folioscope
