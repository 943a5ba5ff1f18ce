#define PCRE2_CODE_UNIT_WIDTH 8
#include "patch/text_search.hpp"

#include <pcre2.h>

#include <string>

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

// Match data is per thread: compiled patterns are shared, match state is not.
struct MatchData {
    pcre2_match_data* data = pcre2_match_data_create(1, nullptr);
    ~MatchData() { pcre2_match_data_free(data); }
};

pcre2_match_data* thread_match_data() {
    thread_local MatchData match_data;
    return match_data.data;
}

void find_literal(std::string_view text, std::string_view from, ReplaceMode mode, std::vector<MatchSpan>& out) {
    std::size_t at = 0;
    while ((at = text.find(from, at)) != std::string_view::npos) {
        out.push_back({at, at + from.size()});
        if (mode == ReplaceMode::First) return;
        at += from.size();
    }
}

void find_pattern(std::string_view text, const CompiledPattern& pattern, ReplaceMode mode,
                  std::vector<MatchSpan>& out) {
    pcre2_match_data* data = thread_match_data();
    auto subject = reinterpret_cast<PCRE2_SPTR>(text.data());
    std::size_t offset = 0;
    while (offset <= text.size()) {
        // Part texts are valid UTF-8 by construction (invalid bytes became U+FFFD).
        int rc = pcre2_match(pattern.code, subject, text.size(), offset, PCRE2_NO_UTF_CHECK, data, nullptr);
        if (rc < 0) return;
        PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data);
        out.push_back({ovector[0], ovector[1]});
        if (mode == ReplaceMode::First) return;
        // A non-empty literal never matches empty; guard against it anyway.
        offset = ovector[1] > ovector[0] ? ovector[1] : ovector[1] + 1;
    }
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

std::vector<Markup> find_markup(std::string_view text) {
    static constexpr std::string_view kCdataOpen = "<![CDATA[";
    std::vector<Markup> markup;
    std::size_t i = 0;
    while ((i = text.find_first_of("<&", i)) != std::string_view::npos) {
        if (text[i] == '&') {
            std::size_t semicolon = text.substr(i + 1, 32).find(';');
            if (semicolon != std::string_view::npos) semicolon += i + 1;
            std::size_t end = semicolon == std::string_view::npos ? i + 1 : semicolon + 1;
            bool plausible = semicolon != std::string_view::npos &&
                             text.substr(i + 1, semicolon - i - 1).find_first_of(" \t\r\n<&") == std::string_view::npos;
            markup.push_back({i, plausible ? end : i + 1, true});
            i = plausible ? end : i + 1;
            continue;
        }
        if (text.substr(i, kCdataOpen.size()) == kCdataOpen) {
            std::size_t close = markup_end(text, i + kCdataOpen.size(), "]]>");
            markup.push_back({i, i + kCdataOpen.size(), false});
            if (close - 3 >= i + kCdataOpen.size()) markup.push_back({close - 3, close, false});
            i = close;
            continue;
        }
        std::size_t end = text.substr(i, 4) == "<!--" ? markup_end(text, i + 4, "-->") : markup_end(text, i + 1, ">");
        markup.push_back({i, end, false});
        i = end;
    }
    return markup;
}

// Keeps the matches that lie in character data. A match may hold whole
// references (a raw "&amp;" in `from`) but no part of a tag.
std::vector<MatchSpan> in_character_data(std::string_view text, const std::vector<MatchSpan>& matches) {
    std::vector<Markup> markup = find_markup(text);
    std::vector<MatchSpan> kept;
    std::size_t next = 0;
    for (const MatchSpan& match : matches) {
        while (next < markup.size() && markup[next].end <= match.start) ++next;
        bool clean = true;
        for (std::size_t m = next; m < markup.size() && markup[m].start < match.end; ++m) {
            bool inside = markup[m].start >= match.start && markup[m].end <= match.end;
            if (!markup[m].reference || !inside) {
                clean = false;
                break;
            }
        }
        if (clean) kept.push_back(match);
    }
    return kept;
}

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
    if (!character_data_only_) return find_all(text, replace_.mode);
    auto matches = find_all(text, ReplaceMode::All);
    if (!matches) return matches;
    std::vector<MatchSpan> kept = in_character_data(text, *matches);
    if (replace_.mode == ReplaceMode::First && kept.size() > 1) kept.resize(1);
    return kept;
}

std::expected<std::vector<MatchSpan>, PatchError> TextSearch::find_all(std::string_view text, ReplaceMode mode) const {
    std::vector<MatchSpan> matches;
    if (replace_.from.empty()) return matches;
    if (replace_.match_policy == MatchPolicy::Exact) {
        find_literal(text, replace_.from, mode, matches);
        return matches;
    }
    if (!compiled_) {
        auto built = build_replace_regex(replace_);
        if (!built) return std::unexpected(built.error());
        compiled_ = std::move(*built);
    }
    find_pattern(text, *compiled_, mode, matches);
    return matches;
}

}  // namespace quorvane::patch
