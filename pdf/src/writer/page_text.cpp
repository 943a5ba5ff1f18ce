#include "writer/page_text.hpp"

#include <algorithm>
#include <optional>

#include "writer/text_chars.hpp"

namespace folioscope {

namespace {

// Emphasis runs of more markers than this ("****") are not continued.
constexpr std::size_t kMaxEmphasisMarkers = 3;

// The length of the longest end of `text` that may be taken back: an
// optional "-", a run of "*" and an optional line break. Every start of
// such an end is one too, so the end of a longer text reaches no further
// back than its last piece's unless that piece is such an end as a whole.
std::size_t takeable_end(std::string_view text) {
    std::size_t kept = text.size();
    if (kept > 0 && text[kept - 1] == '\n') --kept;
    while (kept > 0 && text[kept - 1] == '*') --kept;
    if (kept > 0 && text[kept - 1] == '-') --kept;
    return text.size() - kept;
}

std::size_t stars_at_start(std::string_view s) { return std::min(s.find_first_not_of('*'), s.size()); }

// The run of "*" at the end of the held end (all of the text's, as the held
// end is the longest one).
std::size_t stars_at_end(std::string_view held) {
    if (held.ends_with('\n')) return 0;
    return held.size() - std::min(held.find('*'), held.size());
}

}  // namespace

PageText& PageText::operator+=(std::string_view text) {
    const std::size_t end = takeable_end(text);
    if (end < text.size()) {
        written_ += held_;
        written_.append(text.substr(0, text.size() - end));
        held_.assign(text.substr(text.size() - end));
        return *this;
    }
    held_.append(text);
    const std::size_t kept = takeable_end(held_);
    written_.append(held_, 0, held_.size() - kept);
    held_.erase(0, held_.size() - kept);
    return *this;
}

std::string_view PageText::continue_emphasis(std::string_view next) {
    const std::size_t closing = stars_at_end(held_);
    if (closing == 0 || closing > kMaxEmphasisMarkers || closing == size() || closing != stars_at_start(next) ||
        closing == next.size()) {
        return next;
    }
    const char before = closing < held_.size() ? held_[held_.size() - closing - 1] : written_.back();
    const char after = next[closing];
    if (before == ' ' || after == ' ') return next;
    held_.erase(held_.size() - closing);
    return next.substr(closing);
}

bool PageText::join_broken_word(std::string_view next) {
    if (held_ != "-" || written_.empty()) return false;
    const std::optional<char32_t> before = text::last_char(written_);
    const std::optional<char32_t> after = text::first_char(next);
    if (!before || !after || !is_letter_char(*before) || !is_lower_char(*after)) return false;
    held_.clear();
    return true;
}

std::string PageText::release() {
    written_ += held_;
    held_.clear();
    std::string text = std::move(written_);
    written_.clear();
    return text;
}

}  // namespace folioscope
