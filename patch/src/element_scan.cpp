#include "patch/element_scan.hpp"

namespace quorvane::patch {

namespace {

constexpr std::size_t npos = std::string_view::npos;

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// A character that can continue an XML name as a word (ASCII letters, digits,
// "_", and any non-ASCII byte).
bool is_word_byte(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_' || u >= 0x80;
}

constexpr std::string_view kPreserveSpace = "xml:space=\"preserve\"";

// Remembers the next occurrence of a needle so that repeated searches from
// increasing positions scan each byte once.
class NextOccurrence {
public:
    NextOccurrence(std::string_view text, std::string_view needle) : text_(text), needle_(needle) {}
    std::size_t at_or_after(std::size_t from) {
        if (!searched_ || (found_ != npos && found_ < from)) {
            found_ = text_.find(needle_, from);
            searched_ = true;
        }
        return found_;
    }

private:
    std::string_view text_;
    std::string_view needle_;
    std::size_t found_ = npos;
    bool searched_ = false;
};

enum class TagEnd { NoMatchHere, NoMatchAnywhere, Found };

// The position after the start tag whose name ends at `after`.
TagEnd scan_start_tag(std::string_view text, std::size_t after, const ElementPattern& pattern, NextOccurrence& gt,
                      std::size_t& tag_end) {
    if (after >= text.size()) return TagEnd::NoMatchAnywhere;
    char next = text[after];
    if (next == '>') {
        tag_end = after + 1;
        return TagEnd::Found;
    }
    switch (pattern.start_tag) {
        case ElementPattern::StartTag::Bare: return TagEnd::NoMatchHere;
        case ElementPattern::StartTag::PreserveSpaceOnly: {
            std::size_t i = after;
            while (i < text.size() && is_space(text[i])) ++i;
            if (i == after || text.substr(i, kPreserveSpace.size()) != kPreserveSpace) return TagEnd::NoMatchHere;
            i += kPreserveSpace.size();
            if (i >= text.size() || text[i] != '>') return TagEnd::NoMatchHere;
            tag_end = i + 1;
            return TagEnd::Found;
        }
        case ElementPattern::StartTag::AnyAttributes:
            if (!is_space(next)) return TagEnd::NoMatchHere;
            break;
        case ElementPattern::StartTag::WordBoundary:
            if (is_word_byte(next)) return TagEnd::NoMatchHere;
            break;
    }
    std::size_t close = gt.at_or_after(after);
    if (close == npos) return TagEnd::NoMatchAnywhere;
    tag_end = close + 1;
    return TagEnd::Found;
}

}  // namespace

std::optional<ElementMatch> find_element(std::string_view text, std::size_t from, const ElementPattern& pattern) {
    NextOccurrence gt(text, ">");
    NextOccurrence closing(text, pattern.close);
    std::size_t pos = from;
    while (pos < text.size()) {
        std::size_t start = text.find(pattern.open, pos);
        if (start == npos) return std::nullopt;
        std::size_t tag_end = 0;
        switch (scan_start_tag(text, start + pattern.open.size(), pattern, gt, tag_end)) {
            case TagEnd::NoMatchAnywhere: return std::nullopt;
            case TagEnd::NoMatchHere: pos = start + 1; continue;
            case TagEnd::Found: break;
        }
        if (!pattern.empty_tag_opens && text[tag_end - 2] == '/') {
            // An empty element ("<w:t/>", "<f t=\"shared\" si=\"0\"/>") holds no
            // text and must not swallow the markup after it.
            pos = tag_end;
            continue;
        }
        std::size_t close = closing.at_or_after(tag_end);
        // No closing tag after this start tag means none after any later one.
        if (close == npos) return std::nullopt;
        return ElementMatch{start, tag_end, close, close + pattern.close.size()};
    }
    return std::nullopt;
}

}  // namespace quorvane::patch
