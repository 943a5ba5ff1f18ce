#include "writer/postprocess.hpp"

#include <string>
#include <vector>

#include "core/text_lines.hpp"
#include "core/utf8.hpp"
#include "writer/postprocess_patterns.hpp"
#include "writer/text_chars.hpp"

namespace folioscope {

namespace patterns = postprocess_patterns;

namespace {

// A line of digits alone is a page number up to this many digits; a longer
// number is a year's worth or a figure of the text.
constexpr std::size_t kMaxPageNumberDigits = 4;
// Line feeds kept of a longer run: one blank line between blocks.
constexpr std::size_t kKeptLineFeeds = 2;

// Each clean-up pattern below matches only where its literal (four dots,
// "://") stands; text without it is returned as it is, without
// running the pattern over every character.
std::string replace_dot_leaders(std::string_view text) {
    if (!text.contains("....")) return std::string(text);
    std::string out;
    out.reserve(text.size());
    std::size_t copied = 0;
    patterns::for_each_match(patterns::dot_leader_regex(), text, [&](const patterns::Match& match) {
        out.append(text.substr(copied, match.start - copied));
        out += " ... ";
        copied = match.end;
    });
    out.append(text.substr(copied));
    return out;
}

using quorvane::split_lines;

bool is_blank(std::string_view line) { return text::trim(line).empty(); }
bool is_rule(std::string_view line) { return text::trim(line) == "---"; }

bool is_page_number_dropped(const std::vector<std::string_view>& lines, std::size_t i) {
    const std::size_t n = lines.size();
    const bool apart = i == 0 || is_blank(lines[i - 1]) || is_rule(lines[i - 1]);
    if (i + 1 == n) return apart;
    if (is_rule(lines[i + 1])) return true;
    if (is_blank(lines[i + 1]) && i + 2 < n && is_rule(lines[i + 2])) return true;
    return apart && is_blank(lines[i + 1]);
}

std::string strip_page_numbers(std::string_view text) {
    std::vector<std::string_view> lines = split_lines(text);
    std::string out;
    out.reserve(text.size());
    bool first = true;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (is_page_label_line(lines[i]) && is_page_number_dropped(lines, i)) continue;
        if (!first) out += '\n';
        out.append(lines[i]);
        first = false;
    }
    return out;
}

// How often `c` stands in text[from, to), found by memchr rather than by
// looking at every byte.
long count_between(std::string_view text, std::size_t from, std::size_t to, char c) {
    long count = 0;
    for (auto at = text.find(c, from); at < to; at = text.find(c, at + 1)) ++count;
    return count;
}

// An address is left alone when it already is a link target ("](" before
// it) or stands inside link text (more "[" than "]" before it, counted from
// the start of the document: `open_brackets` comes in from the pages before
// and goes on to the next).
std::string link_urls(std::string_view text, long& open_brackets) {
    if (!text.contains("://")) {
        open_brackets += count_between(text, 0, text.size(), '[') - count_between(text, 0, text.size(), ']');
        return std::string(text);
    }
    std::string out;
    out.reserve(text.size());
    std::size_t copied = 0;
    std::size_t counted = 0;
    patterns::for_each_match(patterns::url_regex(), text, [&](const patterns::Match& match) {
        if (counted < match.start) {
            open_brackets += count_between(text, counted, match.start, '[') - count_between(text, counted, match.start, ']');
            counted = match.start;
        }
        bool target = match.start >= 2 && text.substr(match.start - 2, 2) == "](";
        if (target || open_brackets > 0) return;
        std::string_view address = text.substr(match.start, match.end - match.start);
        out.append(text.substr(copied, match.start - copied));
        out += '[';
        out.append(address);
        out += "](";
        out.append(address);
        out += ')';
        copied = match.end;
    });
    open_brackets += count_between(text, counted, text.size(), '[') - count_between(text, counted, text.size(), ']');
    out.append(text.substr(copied));
    return out;
}

// Appends `text` with every run of `c` longer than `kept` cut to its first
// `kept` characters, copying the text between such runs in whole pieces.
void append_folding_runs(std::string& out, std::string_view text, char c, std::size_t kept) {
    const std::string run_start(kept + 1, c);
    std::size_t from = 0;
    while (true) {
        const std::size_t at = text.find(run_start, from);
        if (at == std::string_view::npos) break;
        out.append(text.substr(from, at + kept - from));
        from = text.find_first_not_of(c, at + kept);
        if (from == std::string_view::npos) return;
    }
    out.append(text.substr(from));
}

// Inside each line, past its indentation, a space that follows a space goes.
std::string fold_space_runs(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t start = 0;
    while (true) {
        std::size_t end = text.find('\n', start);
        std::string_view line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        std::string_view rest = text::trim_start(line);
        out.append(line.substr(0, line.size() - rest.size()));
        append_folding_runs(out, rest, ' ', 1);
        if (end == std::string_view::npos) break;
        out += '\n';
        start = end + 1;
    }
    return out;
}

// Every run of three or more line feeds becomes two.
std::string fold_blank_lines(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    append_folding_runs(out, text, '\n', kKeptLineFeeds);
    return out;
}

// A word of a page label after "page": "of", or digits with the separators
// of "3/10", "2-4" or "7." between or after them.
bool is_page_label_word(std::string_view word) {
    if (word == "of") return true;
    return word.find_first_not_of("0123456789/-.,") == std::string_view::npos;
}

// What may follow "page" on a page-number line: nothing, "of ...", or a
// label of numbers such as "3", "3 of 10" or "1 / 1". A text that starts
// with a number and goes on in words ("Page 3 shows ...", or a footer that
// the writer joined with the next line) is prose and stays.
bool page_word_rest(std::string_view rest) {
    if (rest.empty() || rest == "of" || rest.starts_with("of ")) return true;
    const bool starts_with_number = rest[0] >= '0' && rest[0] <= '9';
    for (std::string_view word : text::unicode_words(rest)) {
        if (starts_with_number ? !is_page_label_word(word) : word != "of" && !text::is_ascii_digits(word)) {
            return false;
        }
    }
    return true;
}

std::string trimmed_document(std::string_view text) {
    std::string out(text::trim(text));
    out += '\n';
    return out;
}

}  // namespace

bool is_page_number_line(std::string_view line) {
    std::string_view t = text::trim(line);
    if (t.size() <= kMaxPageNumberDigits && !t.empty() && text::is_ascii_digits(t)) return true;
    return is_page_label_line(t);
}

bool is_page_label_line(std::string_view line) {
    std::string_view t = text::trim(line);
    if (t.empty()) return false;
    if (text::lower_starts_with(t, "page")) {
        std::string lower = text::to_lower(t);
        if (page_word_rest(text::trim(std::string_view(lower).substr(4)))) return true;
    }
    if (std::size_t of = t.find(" of "); of != std::string_view::npos) {
        if (text::is_ascii_digits(text::trim(t.substr(0, of))) && text::is_ascii_digits(text::trim(t.substr(of + 4)))) {
            return true;
        }
    }
    if (t.size() > 2 && t.front() == '-' && t.back() == '-') {
        return text::is_ascii_digits(text::trim(t.substr(1, t.size() - 2)));
    }
    return false;
}

std::string clean_up_page(std::string text, const MarkdownOptions& options, CleanUpCarry& carry) {
    // The patterns run without per-call UTF-8 checks, which are only sound on
    // valid text; the writer's text always is, anything else is repaired.
    if (!quorvane::is_valid_utf8(text)) text = quorvane::utf8_lossy(text);
    text = replace_dot_leaders(text);
    if (options.strip_page_numbers) text = strip_page_numbers(text);
    if (options.link_urls) text = link_urls(text, carry.open_brackets);
    text = fold_space_runs(text);
    return fold_blank_lines(text);
}

std::string postprocess_markdown(std::string text, const MarkdownOptions& options) {
    CleanUpCarry carry;
    return trimmed_document(clean_up_page(std::move(text), options, carry));
}

std::string page_marker_line(std::uint32_t page) { return "<!-- Page " + std::to_string(page) + " -->\n\n"; }

std::string joined_markdown(std::span<const PageMarkdown> pages, const MarkdownOptions& options) {
    if (pages.empty()) return {};
    std::string text;
    for (const PageMarkdown& page : pages) {
        if (options.page_markers && page.page != 0) text += page_marker_line(page.page);
        text += page.markdown;
        text += "\n\n";
    }
    return trimmed_document(fold_blank_lines(text));
}

}  // namespace folioscope
