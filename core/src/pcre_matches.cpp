/*
 * Runs a compiled pattern over a text and hands each match to a callback until there is none left
 * or the callback returns false. Offsets are in bytes, and a non-empty match is followed by a
 * search from its end. The text must be valid UTF-8 if the pattern was compiled for UTF, since
 * PCRE2 is told to skip that check. Match data is created once per thread and used again by later
 * calls.
 */
#include "core/pcre_matches.hpp"

#include <algorithm>

namespace quorvane {
namespace {

struct MatchData {
    pcre2_match_data* data = pcre2_match_data_create(pcre_match_pairs, nullptr);
    ~MatchData() { pcre2_match_data_free(data); }
    MatchData() = default;
    MatchData(const MatchData&) = delete;
    MatchData& operator=(const MatchData&) = delete;
};

pcre2_match_data* thread_match_data() {
    thread_local MatchData match_data;
    return match_data.data;
}

}  // namespace

void for_each_pcre_match(const pcre2_code* code, std::string_view text,
                         const std::function<bool(const PcreMatch&)>& on_match) {
    pcre2_match_data* data = thread_match_data();
    auto subject = reinterpret_cast<PCRE2_SPTR>(text.data());
    std::size_t offset = 0;
    while (offset <= text.size()) {
        const int rc = pcre2_match(code, subject, text.size(), offset, PCRE2_NO_UTF_CHECK, data, nullptr);
        if (rc < 0) return;
        // Copied out: a search inside `on_match` reuses this thread's match data.
        PcreMatch match;
        // For a match this is one more than the highest group that took part, so 1 means that only
        // the whole match is set.
        match.count = rc;
        const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data);
        std::copy_n(ovector, match.ovector.size(), match.ovector.begin());
        if (!on_match(match)) return;
        offset = match.ovector[1] > match.ovector[0] ? match.ovector[1] : match.ovector[1] + 1;
    }
}

}  // namespace quorvane
