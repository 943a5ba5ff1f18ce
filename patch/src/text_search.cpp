#include "patch/text_search.hpp"

#include "core/pcre_matches.hpp"

#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quorvane::patch {

struct CompiledPattern {
    pcre2_code* code = nullptr;
    ~CompiledPattern() { pcre2_code_free(code); }
};

namespace {

std::string engine_message(int error_code) {
    PCRE2_UCHAR buffer[256];
    int length = pcre2_get_error_message(error_code, buffer, sizeof buffer);
    if (length < 0) return "error " + std::to_string(error_code);
    return std::string(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(length));
}

// Every ASCII character other than a letter or digit is escaped, which makes
// it literal; other bytes (UTF-8 sequences, control characters) are literal
// as they stand.
std::string escape_pattern(std::string_view text) {
    std::string out;
    out.reserve(text.size() * 2);
    for (char c : text) {
        unsigned char u = static_cast<unsigned char>(c);
        bool alnum = (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
        if (u >= 0x20 && u < 0x7F && !alnum) out += '\\';
        out += c;
    }
    return out;
}

bool is_whole_word(MatchPolicy policy) {
    return policy == MatchPolicy::WholeWord || policy == MatchPolicy::WholeWordCaseInsensitive;
}

bool is_caseless(MatchPolicy policy) {
    return policy == MatchPolicy::CaseInsensitive || policy == MatchPolicy::WholeWordCaseInsensitive;
}

using Visit = std::function<void(MatchSpan)>;

// For each prefix of `pattern`, the length of its longest proper prefix that
// is also its suffix: where a partial match resumes after a mismatch.
std::vector<std::size_t> prefix_borders(std::string_view pattern) {
    std::vector<std::size_t> borders(pattern.size(), 0);
    for (std::size_t i = 1, border = 0; i < pattern.size(); ++i) {
        while (border > 0 && pattern[i] != pattern[border]) border = borders[border - 1];
        if (pattern[i] == pattern[border]) ++border;
        borders[i] = border;
    }
    return borders;
}

// Non-overlapping occurrences of `from`, left to right, in time linear in
// the text and the search text together (a long search text over a large
// part never rescans the part once per character of it).
void find_literal(std::string_view text, std::string_view from, ReplaceMode mode, const Visit& visit) {
    if (from.empty() || from.size() > text.size()) return;
    const std::vector<std::size_t> borders = prefix_borders(from);
    std::size_t matched = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        while (matched > 0 && text[i] != from[matched]) matched = borders[matched - 1];
        if (text[i] == from[matched]) ++matched;
        if (matched < from.size()) continue;
        visit({i + 1 - from.size(), i + 1});
        if (mode == ReplaceMode::First) return;
        matched = 0;  // the next occurrence starts after this one
    }
}

void find_pattern(std::string_view text, const CompiledPattern& pattern, ReplaceMode mode, const Visit& visit) {
    // Part texts are valid UTF-8 by construction (invalid bytes became U+FFFD).
    quorvane::for_each_pcre_match(pattern.code, text, [&](const PcreMatch& match) {
        visit({match.ovector[0], match.ovector[1]});
        return mode != ReplaceMode::First;
    });
}

// A span of part text that is markup: a tag, a comment, a CDATA delimiter or
// an entity reference.
struct Markup {
    std::size_t start;
    std::size_t end;
    bool reference;  // an entity or character reference
};

std::size_t markup_end(std::string_view text, std::size_t from, std::string_view closer) {
    std::size_t at = text.find(closer, from);
    return at == std::string_view::npos ? text.size() : at + closer.size();
}

// The markup spans of a text, found left to right one at a time.
class MarkupScanner {
public:
    explicit MarkupScanner(std::string_view text) : text_(text) {}

    std::optional<Markup> next() {
        static constexpr std::string_view kCdataOpen = "<![CDATA[";
        if (pending_close_) return std::exchange(pending_close_, std::nullopt);
        std::size_t i = text_.find_first_of("<&", at_);
        if (i == std::string_view::npos) {
            at_ = text_.size();
            return std::nullopt;
        }
        if (text_[i] == '&') {
            std::size_t semicolon = text_.substr(i + 1, 32).find(';');
            if (semicolon != std::string_view::npos) semicolon += i + 1;
            std::size_t end = semicolon == std::string_view::npos ? i + 1 : semicolon + 1;
            bool plausible = semicolon != std::string_view::npos &&
                             text_.substr(i + 1, semicolon - i - 1).find_first_of(" \t\r\n<&") == std::string_view::npos;
            at_ = plausible ? end : i + 1;
            return Markup{i, at_, true};
        }
        if (text_.substr(i, kCdataOpen.size()) == kCdataOpen) {
            std::size_t close = markup_end(text_, i + kCdataOpen.size(), "]]>");
            if (close - 3 >= i + kCdataOpen.size()) pending_close_ = Markup{close - 3, close, false};
            at_ = close;
            return Markup{i, i + kCdataOpen.size(), false};
        }
        std::size_t end = text_.substr(i, 4) == "<!--" ? markup_end(text_, i + 4, "-->") : markup_end(text_, i + 1, ">");
        at_ = end;
        return Markup{i, end, false};
    }

private:
    std::string_view text_;
    std::size_t at_ = 0;
    std::optional<Markup> pending_close_;
};

// Passes on the matches that lie in character data. A match may hold whole
// references (a raw "&amp;" in `from`) but no part of a tag. The markup that
// may still touch a later match is kept in a window; both walks move forward.
class CharacterDataFilter {
public:
    CharacterDataFilter(std::string_view text, const Visit& visit) : markup_(text), visit_(visit) {}

    void operator()(MatchSpan match) {
        while (true) {
            while (!window_.empty() && window_.front().end <= match.start) window_.pop_front();
            if (exhausted_ || (!window_.empty() && window_.back().start >= match.end)) break;
            if (auto next = markup_.next()) window_.push_back(*next);
            else exhausted_ = true;
        }
        for (const Markup& m : window_) {
            if (m.start >= match.end) break;
            bool inside = m.start >= match.start && m.end <= match.end;
            if (!m.reference || !inside) return;
        }
        visit_(match);
    }

private:
    MarkupScanner markup_;
    const Visit& visit_;
    std::deque<Markup> window_;
    bool exhausted_ = false;
};

}  // namespace

std::expected<std::shared_ptr<const CompiledPattern>, PatchError> build_replace_regex(const TextReplace& replace) {
    std::string pattern = escape_pattern(replace.from);
    if (is_whole_word(replace.match_policy)) pattern = "\\b" + pattern + "\\b";
    std::uint32_t options = PCRE2_UTF | PCRE2_UCP;
    if (is_caseless(replace.match_policy)) options |= PCRE2_CASELESS;
    int error_code = 0;
    PCRE2_SIZE error_offset = 0;
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), options,
                                     &error_code, &error_offset, nullptr);
    if (!code) return std::unexpected(PatchError::regex(engine_message(error_code)));
    auto compiled = std::make_shared<CompiledPattern>();
    compiled->code = code;
    // JIT is an optimisation: without it the interpreter gives the same matches.
    pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
    return compiled;
}

std::expected<std::vector<MatchSpan>, PatchError> TextSearch::find(std::string_view text) const {
    std::vector<MatchSpan> matches;
    auto done = for_each_match(text, [&](MatchSpan match) { matches.push_back(match); });
    if (!done) return std::unexpected(done.error());
    return matches;
}

std::expected<void, PatchError> TextSearch::for_each_match(std::string_view text, const Visit& visit) const {
    if (!character_data_only_) return each_raw_match(text, replace_.mode, visit);
    // Mode first keeps the first match that lies in character data, so every
    // raw match is looked at until one is kept.
    bool kept_one = false;
    const bool first_only = replace_.mode == ReplaceMode::First;
    Visit keep = [&](MatchSpan match) {
        if (first_only && kept_one) return;
        kept_one = true;
        visit(match);
    };
    CharacterDataFilter filter(text, keep);
    return each_raw_match(text, ReplaceMode::All, [&](MatchSpan match) { filter(match); });
}

std::expected<void, PatchError> TextSearch::each_raw_match(std::string_view text, ReplaceMode mode,
                                                           const Visit& visit) const {
    if (replace_.from.empty()) return {};
    if (replace_.match_policy == MatchPolicy::Exact) {
        find_literal(text, replace_.from, mode, visit);
        return {};
    }
    if (!compiled_) {
        auto built = build_replace_regex(replace_);
        if (!built) return std::unexpected(built.error());
        compiled_ = std::move(*built);
    }
    find_pattern(text, *compiled_, mode, visit);
    return {};
}

}  // namespace quorvane::patch
