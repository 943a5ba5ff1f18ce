// Escaping of document text in Markdown lines, and its inverse.
#include "markdown/text_escape.hpp"

#include <array>

namespace quorvane {
namespace {

constexpr std::string_view kLineBreak = "<br>";

// "*" is read back escaped but written escaped only in table cells, where
// a literal asterisk must not pass for an emphasis marker.
bool is_escapable(char c) { return c == '\\' || c == '[' || c == ']' || c == '<' || c == '>' || c == '*'; }

bool escaped_in(char c, TextEscape escape) {
    switch (escape) {
        case TextEscape::LineBreaks: return false;
        case TextEscape::Line: return c == '\\' || c == '<';
        case TextEscape::Links: return c != '*' && is_escapable(c);
    }
    return false;
}

// The beginnings of the lines that the reader takes for structure; "---" and
// "<!--" only count as whole-line or leading forms as written here.
constexpr std::array<std::string_view, 4> kStructuralPrefixes{"## ", "### ", "|", "<!--"};

}  // namespace

void append_escaped_text(std::string& out, std::string_view text, TextEscape escape) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool line_break = c == '\n' || c == '\r';
        if (!line_break && !escaped_in(c, escape)) continue;
        out.append(text.substr(start, i - start));
        if (line_break) {
            out.append(kLineBreak);
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            out.push_back('\\');
            out.push_back(c);
        }
        start = i + 1;
    }
    out.append(text.substr(start));
}

void append_line_text(std::string& out, std::string_view text) {
    // Only a backslash or a "<" can make the least form read back otherwise.
    const bool plain = text.find_first_of("\\<") == std::string_view::npos;
    append_escaped_text(out, text, plain ? TextEscape::LineBreaks : TextEscape::Line);
}

void append_link_target(std::string& out, std::string_view target) {
    const bool plain = !target.empty() && target.front() != '<' &&
                       target.find_first_of(" \t\n\r()<>\\") == std::string_view::npos;
    if (plain) {
        out.append(target);
        return;
    }
    out.push_back('<');
    for (char c : target) {
        if (c == '\\' || c == '<' || c == '>') out.push_back('\\');
        out.push_back(c);
    }
    out.push_back('>');
}

std::string unescape_markdown_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\' && i + 1 < text.size() && is_escapable(text[i + 1])) {
            out.push_back(text[++i]);
        } else if (c == '<' && text.substr(i, kLineBreak.size()) == kLineBreak) {
            out.push_back('\n');
            i += kLineBreak.size() - 1;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

bool line_reads_as_structure(std::string_view line) {
    std::size_t i = 0;
    while (i < line.size() && (line[i] == '\\' || line[i] == ' ' || line[i] == '\t')) ++i;
    const std::string_view rest = line.substr(i);
    // The last line of a heading's body loses its trailing white space.
    const std::size_t last = rest.find_last_not_of(" \t");
    if (last != std::string_view::npos && rest.substr(0, last + 1) == "---") return true;
    for (std::string_view prefix : kStructuralPrefixes)
        if (rest.starts_with(prefix)) return true;
    return false;
}

std::string_view paragraph_line_body(std::string_view line) {
    if (line.starts_with('\\') && line_reads_as_structure(line)) line.remove_prefix(1);
    return line;
}

}  // namespace quorvane
