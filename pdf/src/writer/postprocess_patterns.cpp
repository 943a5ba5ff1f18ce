#include "writer/postprocess_patterns.hpp"

#include "core/pcre_matches.hpp"

#include <stdexcept>
#include <string>

namespace folioscope::postprocess_patterns {

struct Pattern {
    pcre2_code* code = nullptr;
    explicit Pattern(std::string_view source) {
        int error_code = 0;
        PCRE2_SIZE error_offset = 0;
        code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(source.data()), source.size(), PCRE2_UTF | PCRE2_UCP,
                             &error_code, &error_offset, nullptr);
        // The patterns are fixed; a failure here is a fault of this file.
        if (!code) throw std::logic_error("clean-up pattern does not compile: " + std::string(source));
        // JIT is an optimisation: without it the interpreter gives the same matches.
        pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
    }
    ~Pattern() { pcre2_code_free(code); }
    Pattern(const Pattern&) = delete;
    Pattern& operator=(const Pattern&) = delete;
};

namespace {

std::string_view group(std::string_view text, const PCRE2_SIZE* ovector, int count, int index) {
    if (index >= count || ovector[2 * index] == PCRE2_UNSET) return {};
    return text.substr(ovector[2 * index], ovector[2 * index + 1] - ovector[2 * index]);
}

}  // namespace

// Function-local statics: compiled on first use, thread-safe initialisation.
const Pattern& dot_leader_regex() {
    static const Pattern pattern(R"(\.{4,})");
    return pattern;
}

// The greedy run can only give back characters of its own run when the final
// character fails, and a failed start is followed by a new "http" only after
// the run, so matching stays linear.
const Pattern& url_regex() {
    static const Pattern pattern(R"(https?://[^\s<>\)\]]+[^\s<>\)\]\.\,;])");
    return pattern;
}

void for_each_match(const Pattern& pattern, std::string_view text, const std::function<void(const Match&)>& on_match) {
    quorvane::for_each_pcre_match(pattern.code, text, [&](const quorvane::PcreMatch& found) {
        const PCRE2_SIZE* ovector = found.ovector.data();
        on_match(Match{ovector[0], ovector[1], group(text, ovector, found.count, 1), group(text, ovector, found.count, 2)});
        return true;
    });
}

}  // namespace folioscope::postprocess_patterns
