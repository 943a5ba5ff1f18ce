// The target of a HYPERLINK field instruction.
#include <algorithm>

#include "extract/docx_parts.hpp"
#include "core/unicode_text.hpp"

namespace quorvane::docx {
namespace {

// Finds the link target in a field instruction: it locates the keyword anywhere in the text,
// ignoring ASCII case, then takes the first quoted text after it, or else a bare first word that
// starts like a web or mail address. The keyword must stay in upper case, since only the
// instruction's letters are raised for the comparison.
constexpr std::string_view kKeyword = "HYPERLINK";

char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::size_t find_keyword(std::string_view instruction) {
    auto match = std::search(instruction.begin(), instruction.end(), kKeyword.begin(), kKeyword.end(),
                             [](char a, char b) { return ascii_upper(a) == b; });
    return match == instruction.end() ? std::string_view::npos
                                      : static_cast<std::size_t>(match - instruction.begin());
}

}  // namespace

std::optional<std::string> parse_hyperlink_instruction(std::string_view instruction) {
    std::size_t at = find_keyword(instruction);
    if (at == std::string_view::npos) return std::nullopt;
    std::string_view rest = trim(instruction.substr(at + kKeyword.size()));
    // Switches are not interpreted: the first quoted text is the target,
    // whatever switch stands before it.
    std::size_t open = rest.find('"');
    if (open != std::string_view::npos) {
        // Empty quotes give an empty target, not none; an opening quote without a closing one
        // falls through to the word check.
        std::size_t close = rest.find('"', open + 1);
        if (close != std::string_view::npos) return std::string(rest.substr(open + 1, close - open - 1));
    }
    std::string_view word = first_unicode_word(rest);
    // These prefixes are matched in exact case, and a first word that is a switch, such as \h,
    // gives no target.
    if (word.starts_with("http") || word.starts_with("mailto:")) return std::string(word);
    return std::nullopt;
}

}  // namespace quorvane::docx
