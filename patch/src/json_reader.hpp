#pragma once
// A small pull reader for the patch JSON texts. It follows the conventions of
// the serde family of readers, because callers see its messages: errors carry
// the line and byte column where reading stopped, a value that does not fit
// is named ("invalid type: string \"x\", expected a boolean"), and positions
// are taken either at the current index or at the next (peeked) byte.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/limits.hpp"
#include "patch/patch_json.hpp"

namespace quorvane::patch::json {

// Nesting allowed in one document, arrays and objects of every kind counted,
// skipped values included.
inline constexpr int kMaxDepth = limits::json_depth;

class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    // Skips whitespace and returns the next byte without taking it.
    std::optional<char> peek_after_whitespace();
    void eat() { ++index_; }
    std::size_t index() const { return index_; }

    // Error recording. Only the first error is kept until `take_error`.
    bool fail_here(std::string message);        // position: the current index
    bool fail_at_peek(std::string message);     // position: the next byte
    bool fail_unpositioned(std::string message);
    // Gives an unpositioned error the current index as its position.
    void fix_position();
    bool failed() const { return error_.has_value(); }
    JsonReadError take_error();
    // Keeps the recorded error while `step` runs and forgets what it records.
    template <class Step>
    void run_discarding_errors(Step step) {
        std::optional<JsonReadError> kept = std::move(error_);
        error_.reset();
        step();
        error_ = std::move(kept);
    }

    // Nesting guard around arrays and objects; false when the limit is hit.
    bool enter();
    void leave() { ++remaining_depth_; }

    // Values. Each reads one complete value or records an error and returns
    // false. `expecting` names what the caller wanted, for type errors.
    bool read_string_body(std::string& out);  // after the opening quote
    bool read_ident(std::string_view rest);   // the rest of null/true/false
    bool skip_value();
    // Names the value at the current position for an "invalid type" error
    // (consuming scalars), records it at the peeked position, returns false.
    bool fail_invalid_type(std::string_view expecting);

    bool expect_colon();
    bool end_document();

private:
    bool read_number(std::string* described);
    bool read_hex_escape(unsigned& unit);
    JsonReadError positioned(std::string message, std::size_t at) const;

    std::string_view text_;
    std::size_t index_ = 0;
    int remaining_depth_ = kMaxDepth;
    std::optional<JsonReadError> error_;
};

// Rust's debug form of a string, as invalid-type messages quote it.
std::string debug_quoted(std::string_view text);

}  // namespace quorvane::patch::json
