// The marker comment: the first line's settings, and the body behind it.
#include <map>

#include "markdown/parse_pieces.hpp"
#include "parse/line_patterns.hpp"
#include "parse/readers.hpp"
#include "parse/text_scan.hpp"

namespace quorvane {

using namespace markdown_parse;

namespace {

using Settings = std::map<std::string_view, std::string_view, std::less<>>;

// Items cut at runs of white space, each cut at its first "="; a later item
// with the same key replaces the earlier one; items without "=" are ignored.
Settings read_settings(std::string_view group) {
    Settings settings;
    std::size_t pos = 0;
    while (true) {
        pos = skip_white_space(group, pos);
        if (pos >= group.size()) break;
        std::size_t end = pos;
        // Steps by whole code points, so multi-byte white space also ends an item.
        while (end < group.size()) {
            const CodePoint cp = code_point_at(group, end);
            if (is_unicode_white_space(cp.value)) break;
            end += cp.length;
        }
        const std::string_view item = group.substr(pos, end - pos);
        // Cutting at the first "=" alone turns "a=b=c" into key "a" with value "b=c", and "a="
        // into an empty value.
        if (const std::size_t equals = item.find('='); equals != std::string_view::npos) {
            settings.insert_or_assign(item.substr(0, equals), item.substr(equals + 1));
        }
        pos = end;
    }
    return settings;
}

struct KindName {
    std::string_view name;
    DocumentKind kind;
};
constexpr KindName kKindNames[] = {
    {"xlsx", DocumentKind::Xlsx}, {"docx", DocumentKind::Docx},
    {"pptx", DocumentKind::Pptx}, {"pdf", DocumentKind::Pdf},
};

// An absent key and a value that is not in the table give the same empty result. The comparison is
// exact, so "PDF" does not count as "pdf".
std::optional<DocumentKind> kind_from_setting(const Settings& settings) {
    const auto found = settings.find(std::string_view("kind"));
    if (found == settings.end()) return std::nullopt;
    for (const KindName& entry : kKindNames) {
        if (entry.name == found->second) return entry.kind;
    }
    return std::nullopt;
}

}  // namespace

// A marker without a known kind is treated like no marker at all: the result is empty, and
// parse_markdown then goes by the headings. The other settings are optional.
std::optional<Frontmatter> read_frontmatter(std::string_view text) {
    const std::size_t feed = text.find('\n');
    // Without a line feed, feed is npos and the whole text is the first line.
    std::string_view first_line = text.substr(0, feed);
    if (feed != std::string_view::npos && !first_line.empty() && first_line.back() == '\r') {
        first_line.remove_suffix(1);
    }
    const auto group = match_frontmatter(first_line);
    if (!group) return std::nullopt;
    const Settings settings = read_settings(*group);
    const auto kind = kind_from_setting(settings);
    if (!kind) return std::nullopt;
    Frontmatter frontmatter;
    frontmatter.kind = *kind;
    const auto profile = settings.find(std::string_view("profile"));
    if (profile != settings.end() && profile->second == "human") frontmatter.profile = MarkdownStyle::Human;
    const auto header = settings.find(std::string_view("first_row_as_header"));
    // A missing key means true, but once the key is present only the exact value "true" does;
    // "True" or "1" gives false.
    frontmatter.first_row_as_header = header == settings.end() || header->second == "true";
    return frontmatter;
}

namespace markdown_parse {

std::string_view body_after_frontmatter(std::string_view text) {
    // The search begins behind the four characters of "<!--", so the opening's own dashes cannot
    // form the close, as they would in "<!-->".
    const std::size_t close = text.find("-->", 4);
    if (close == std::string_view::npos) return text;  // cannot happen once the marker matched
    std::string_view body = text.substr(close + 3);
    // At most two line feeds go, the one ending the marker line and one for an empty line after
    // it: "-->\n\n\nA" leaves "\nA".
    for (int feeds = 0; feeds < 2 && !body.empty() && body.front() == '\n'; ++feeds) body.remove_prefix(1);
    return body;
}

}  // namespace markdown_parse

}  // namespace quorvane
