// Finds the byte spans of a text that a replacement applies to. Exact matching is a plain
// substring search; the other policies escape the search text into a literal PCRE2 pattern,
// compile it on first use and keep it in the TextSearch for later calls. Both routes report
// matches from left to right without overlap and stop after one in First mode. The compiled
// pattern is shared through a shared_ptr, while the scratch memory for matching belongs to the
// thread.
#define PCRE2_CODE_UNIT_WIDTH 8
#include "core/patch/text_search.hpp"

#include <pcre2.h>

#include <string>

namespace quorvane::patch {

// Owns the PCRE2 code and frees it when the last shared_ptr to it goes. Freeing a null code does
// nothing, so an object that was never given one can be destroyed.
struct CompiledPattern {
    pcre2_code* code = nullptr;
    ~CompiledPattern() { pcre2_code_free(code); }
};

namespace {

std::string engine_message(int error_code) {
    PCRE2_UCHAR buffer[256];
    int length = pcre2_get_error_message(error_code, buffer, sizeof buffer);
    // PCRE2 returns a negative length when it does not know the code or the buffer is too small,
    // so the number itself is reported instead.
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
    // One offset pair is enough, because only the bounds of the whole match are read and an
    // escaped literal has no capture groups.
    pcre2_match_data* data = pcre2_match_data_create(1, nullptr);
    ~MatchData() { pcre2_match_data_free(data); }
};

pcre2_match_data* thread_match_data() {
    thread_local MatchData match_data;
    return match_data.data;
}

// The search text must not be empty: it would match at the same offset again and again without
// advancing. TextSearch::find returns before that can happen.
void find_literal(std::string_view text, const TextReplace& replace, std::vector<MatchSpan>& out) {
    std::size_t at = 0;
    while ((at = text.find(replace.from, at)) != std::string_view::npos) {
        out.push_back({at, at + replace.from.size()});
        if (replace.mode == ReplaceMode::First) return;
        // Resuming after the match keeps spans apart: "aa" in "aaaa" gives 0 to 2 and 2 to 4, not
        // the overlapping 1 to 3.
        at += replace.from.size();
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
        // Finding no further match is also reported as a negative code, so this is the normal way
        // out in All mode. The spans already in `out` stay there.
        if (rc < 0) return;
        PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data);
        out.push_back({ovector[0], ovector[1]});
        if (mode == ReplaceMode::First) return;
        // A non-empty literal never matches empty; guard against it anyway.
        offset = ovector[1] > ovector[0] ? ovector[1] : ovector[1] + 1;
    }
}

}  // namespace

std::expected<std::shared_ptr<const CompiledPattern>, PatchError> build_replace_regex(const TextReplace& replace) {
    std::string pattern = escape_pattern(replace.from);
    // The boundaries are added after escaping, otherwise their backslashes would be escaped too. A
    // whole-word search for "a.b" compiles \ba\.b\b.
    if (is_whole_word(replace.match_policy)) pattern = "\\b" + pattern + "\\b";
    // UTF makes the pattern work on characters instead of bytes, and UCP bases \b on Unicode
    // properties, so an accented letter counts as part of a word.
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

// Empty search text matches nothing. Only the pattern route can fail, and a failed compilation
// leaves `compiled_` unset, so the next call tries again.
std::expected<std::vector<MatchSpan>, PatchError> TextSearch::find(std::string_view text) const {
    std::vector<MatchSpan> matches;
    if (replace_.from.empty()) return matches;
    if (replace_.match_policy == MatchPolicy::Exact) {
        find_literal(text, replace_, matches);
        return matches;
    }
    if (!compiled_) {
        auto built = build_replace_regex(replace_);
        if (!built) return std::unexpected(built.error());
        compiled_ = std::move(*built);
    }
    find_pattern(text, *compiled_, replace_.mode, matches);
    return matches;
}

}  // namespace quorvane::patch
