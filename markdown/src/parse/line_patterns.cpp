#include "parse/line_patterns.hpp"

#include <vector>

#include "parse/text_scan.hpp"

namespace quorvane::markdown_parse {

namespace {

constexpr auto npos = std::string_view::npos;

// Start of the white-space run that ends at `end`.
std::size_t white_space_run_start(std::string_view text, std::size_t floor, std::size_t end) {
    while (end > floor) {
        const CodePoint cp = code_point_before(text, end);
        if (!is_unicode_white_space(cp.value)) break;
        end -= cp.length;
    }
    return end;
}

// Where "\s*-->" matches, for every byte position of `text` (true at
// positions from which white space and then "-->" follow).
std::vector<bool> closing_positions(std::string_view text) {
    std::vector<bool> closes(text.size() + 1, false);
    for (std::size_t pos = text.size(); pos-- > 0;) {
        if (text.substr(pos, 3) == "-->") {
            closes[pos] = true;
        } else {
            const CodePoint cp = code_point_at(text, pos);
            if (is_unicode_white_space(cp.value) && pos + cp.length <= text.size()) closes[pos] = closes[pos + cp.length];
        }
    }
    return closes;
}

// The shortest ".+?" from `start` after which "\s*-->" matches.
std::optional<std::size_t> lazy_group_end(std::string_view text, std::size_t start,
                                          const std::vector<bool>& closes) {
    for (std::size_t pos = start; pos < text.size();) {
        pos += code_point_at(text, pos).length;
        if (closes[pos]) return pos;
    }
    return std::nullopt;
}

// "=`(=[^`]+)`$" at the end of `line`: the position of the "=" before the
// first backquote, and the formula group.
struct FormulaTail {
    std::size_t equals;
    std::string_view formula;
};

std::optional<FormulaTail> formula_tail(std::string_view line) {
    if (line.size() < 5 || line.back() != '`') return std::nullopt;
    const std::size_t last = line.size() - 1;
    const std::size_t open = line.rfind('`', last - 1);
    if (open == npos || open == 0) return std::nullopt;
    // The group is "=" and at least one character that is no backquote.
    if (line[open + 1] != '=' || last < open + 3) return std::nullopt;
    return FormulaTail{open - 1, line.substr(open + 1, last - open - 1)};
}

}  // namespace

std::optional<std::string_view> match_frontmatter(std::string_view line) {
    if (!starts_with(line, "<!--")) return std::nullopt;
    const std::size_t word = skip_white_space(line, 4);
    if (line.substr(word, 9) != "quorvane:") return std::nullopt;
    const std::size_t after_word = word + 9;
    const std::size_t group_start = skip_white_space(line, after_word);
    const std::vector<bool> closes = closing_positions(line);
    if (auto end = lazy_group_end(line, group_start, closes)) {
        return line.substr(group_start, *end - group_start);
    }
    // Giving back white space to the group can only help when "-->" follows
    // it directly: the group is then the last white-space character.
    if (group_start > after_word && closes[group_start]) {
        const CodePoint cp = code_point_before(line, group_start);
        return line.substr(group_start - cp.length, cp.length);
    }
    return std::nullopt;
}

bool match_page_header(std::string_view line) {
    return starts_with(line, "## Page: ") && is_decimal_digits(line.substr(9));
}

std::optional<SlideHeader> match_slide_header(std::string_view line) {
    constexpr std::string_view prefix = "## Slide ";
    if (!starts_with(line, prefix)) return std::nullopt;
    std::size_t pos = prefix.size();
    while (pos < line.size()) {
        const CodePoint cp = code_point_at(line, pos);
        if (!is_decimal_digit(cp.value)) break;
        pos += cp.length;
    }
    if (pos == prefix.size()) return std::nullopt;
    SlideHeader header{line.substr(prefix.size(), pos - prefix.size()), std::nullopt};
    if (pos == line.size()) return header;
    const std::size_t dash = skip_white_space(line, pos);
    if (dash >= line.size() || line[dash] != '-') return std::nullopt;
    const std::size_t rest = dash + 1;
    if (rest == line.size()) return std::nullopt;
    const std::size_t title = skip_white_space(line, rest);
    if (title < line.size()) {
        header.title = line.substr(title);
    } else {
        // Only white space follows: the greedy "\s*" gives back its last character.
        const CodePoint cp = code_point_before(line, line.size());
        header.title = line.substr(line.size() - cp.length);
    }
    return header;
}

std::optional<CommentMatch> match_comment_with_author(std::string_view line) {
    if (!starts_with(line, "[^")) return std::nullopt;
    const std::size_t bar = line.find_first_of("|]", 2);
    if (bar == npos || bar == 2 || line[bar] != '|') return std::nullopt;
    const std::size_t close = line.find(']', bar + 1);
    if (close == npos || close + 1 >= line.size() || line[close + 1] != ':') return std::nullopt;
    const std::size_t text = skip_white_space(line, close + 2);
    return CommentMatch{line.substr(2, bar - 2), line.substr(bar + 1, close - bar - 1), line.substr(text)};
}

std::optional<CommentMatch> match_comment_no_author(std::string_view line) {
    if (!starts_with(line, "[^")) return std::nullopt;
    const std::size_t close = line.find(']', 2);
    if (close == npos || close == 2 || close + 1 >= line.size() || line[close + 1] != ':') return std::nullopt;
    const std::size_t text = skip_white_space(line, close + 2);
    return CommentMatch{line.substr(2, close - 2), {}, line.substr(text)};
}

namespace {

// The first `c` at or after `from` that no backslash escapes; the scan
// starts at a point where no escape is pending.
std::size_t find_unescaped(std::string_view text, char c, std::size_t from) {
    for (std::size_t i = from; i < text.size(); ++i) {
        if (text[i] == '\\') {
            ++i;
            continue;
        }
        if (text[i] == c) return i;
    }
    return npos;
}

// The first unescaped ">" after the "<" at `open`, through the memo when an
// earlier search from before it already passed this point.
std::size_t closing_angle(std::string_view text, std::size_t open, AngleMemo& memo) {
    const char* from = text.data() + open + 1;
    const char* end = text.data() + text.size();
    if (memo.from != nullptr && from >= memo.from && (memo.found == nullptr ? from <= end : from <= memo.found)) {
        return memo.found == nullptr ? npos : static_cast<std::size_t>(memo.found - text.data());
    }
    const std::size_t close = find_unescaped(text, '>', open + 1);
    memo = {from, close == npos ? nullptr : text.data() + close};
    return close;
}

// A target in angle brackets, "<...>" directly followed by ")": the position
// of that ")", or none.
std::size_t angle_target_end(std::string_view text, std::size_t open, AngleMemo& memo) {
    const std::size_t close = closing_angle(text, open, memo);
    if (close == npos || close + 1 >= text.size() || text[close + 1] != ')') return npos;
    return close + 1;
}

}  // namespace

std::optional<LinkMatch> search_link(std::string_view text, AngleMemo& memo) {
    std::size_t open = find_unescaped(text, '[', 0);
    while (open != npos) {
        // Every "[" before this "]" would stop at the same "]": one test serves them all.
        const std::size_t close = find_unescaped(text, ']', open + 1);
        if (close == npos) return std::nullopt;
        if (close + 1 < text.size() && text[close + 1] == '(') {
            const std::size_t target_start = close + 2;
            if (target_start < text.size() && text[target_start] == '<') {
                if (const std::size_t paren = angle_target_end(text, target_start, memo); paren != npos)
                    return LinkMatch{open, paren + 1, text.substr(open + 1, close - open - 1),
                                     text.substr(target_start + 1, paren - target_start - 2), true};
            }
            const std::size_t paren = text.find(')', target_start);
            if (paren == npos) return std::nullopt;
            return LinkMatch{open, paren + 1, text.substr(open + 1, close - open - 1),
                             text.substr(target_start, paren - target_start)};
        }
        open = find_unescaped(text, '[', close + 1);
    }
    return std::nullopt;
}

std::optional<LinkMatch> search_autolink(std::string_view text, AngleMemo&) {
    std::size_t open = find_unescaped(text, '<', 0);
    while (open != npos) {
        std::size_t scheme_end = npos;
        if (text.substr(open + 1, 8) == "https://") {
            scheme_end = open + 9;
        } else if (text.substr(open + 1, 7) == "http://") {
            scheme_end = open + 8;
        }
        if (scheme_end != npos) {
            const std::size_t close = text.find('>', scheme_end);
            if (close == npos) return std::nullopt;
            if (close > scheme_end) {
                return LinkMatch{open, close + 1, {}, text.substr(open + 1, close - open - 1)};
            }
        }
        open = find_unescaped(text, '<', open + 1);
    }
    return std::nullopt;
}

std::optional<FormulaMatch> match_formula_compact(std::string_view line) {
    const auto tail = formula_tail(line);
    if (!tail || line[tail->equals] != '=' || tail->equals == 0) return std::nullopt;
    const std::string_view cell = line.substr(0, tail->equals);
    if (!has_no_white_space(cell)) return std::nullopt;
    return FormulaMatch{cell, tail->formula};
}

std::optional<FormulaMatch> match_formula_human(std::string_view line) {
    if (!starts_with(line, "[^f")) return std::nullopt;
    const std::size_t close = line.find(']', 3);
    if (close == npos || !is_decimal_digits(line.substr(3, close - 3))) return std::nullopt;
    if (close + 1 >= line.size() || line[close + 1] != ':') return std::nullopt;
    const std::size_t cell_start = skip_white_space(line, close + 2);
    const auto tail = formula_tail(line);
    // The formula tail's "=" here is the "=`" pair's first byte: "\s*=\s*`"
    // lies between the cell reference and the backquote.
    if (!tail || tail->equals + 1 <= cell_start) return std::nullopt;
    const std::size_t backquote = tail->equals + 1;
    const std::size_t equals = white_space_run_start(line, cell_start, backquote);
    if (equals <= cell_start || line[equals - 1] != '=') return std::nullopt;
    const std::size_t cell_end = white_space_run_start(line, cell_start, equals - 1);
    if (cell_end <= cell_start) return std::nullopt;
    const std::string_view cell = line.substr(cell_start, cell_end - cell_start);
    if (!has_no_white_space(cell)) return std::nullopt;
    return FormulaMatch{cell, tail->formula};
}

}  // namespace quorvane::markdown_parse
