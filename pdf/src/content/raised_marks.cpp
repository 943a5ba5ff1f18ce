#include "content/raised_marks.hpp"

#include <algorithm>

namespace folioscope {

namespace {

// The longest mark text, in bytes: a few numbers and their separators.
constexpr std::size_t kMaxMarkBytes = 8;
// How far inside the end of the word it marks, and how far past it, a mark
// may start, in the line's sizes.
constexpr float kMarkInsideWordEnd = 0.3f;
constexpr float kMarkPastWordEnd = 0.5f;

// Below this share of the word's size, a measured gap between a word and
// its mark is the rounding of their positions: they touch.
constexpr float kMarkTouchingGap = 0.02f;

// Ordinal endings printers raise after a number: English, and French,
// Spanish, Italian and Portuguese.
constexpr std::string_view kOrdinalEndings[] = {"st", "nd", "rd", "th", "e", "er", "re", "ème", "o", "a"};

// Smaller than the line's text and raised over its baseline, as far as a
// mark is.
bool is_raised_over(const TextItem& item, float line_y, float line_size) {
    const float rise = item.y - line_y;
    return item.font_size > 0.0f && item.font_size < kMarkSizeShare * line_size && rise > 0.0f &&
           rise <= kMarkRiseShare * line_size;
}

bool starts_at_word_end(const TextItem& mark, float line_size, float word_end) {
    const float gap = mark.x - word_end;
    return gap > -kMarkInsideWordEnd * line_size && gap <= kMarkPastWordEnd * line_size;
}

}  // namespace

bool is_ordinal_ending(std::string_view text) {
    const std::size_t end = text.find_last_not_of(' ');
    if (end == std::string_view::npos) return false;
    const std::string_view ending = text.substr(0, end + 1);
    return std::find(std::begin(kOrdinalEndings), std::end(kOrdinalEndings), ending) != std::end(kOrdinalEndings);
}

bool is_reference_mark_text(std::string_view text) {
    if (text.empty() || text.size() > kMaxMarkBytes) return false;
    const auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
    return std::any_of(text.begin(), text.end(), is_digit) &&
           std::all_of(text.begin(), text.end(), [&](char c) { return is_digit(c) || c == ',' || c == ' '; });
}

bool is_raised_mark_over(const TextItem& mark, float line_y, float line_size) {
    return is_raised_over(mark, line_y, line_size) && is_reference_mark_text(mark.text);
}

bool is_raised_ending_over(const TextItem& ending, float line_y, float line_size) {
    return is_raised_over(ending, line_y, line_size) && is_ordinal_ending(ending.text);
}

bool is_raised_mark_after(const TextItem& mark, float line_y, float line_size, float word_end) {
    return starts_at_word_end(mark, line_size, word_end) && is_raised_mark_over(mark, line_y, line_size);
}

bool is_raised_ending_after(const TextItem& ending, float line_y, float line_size, float word_end) {
    return starts_at_word_end(ending, line_size, word_end) && is_raised_ending_over(ending, line_y, line_size);
}

bool mark_stands_apart(const TextItem& word, const TextItem& mark) {
    const std::string_view text = word.text;
    const std::size_t end = text.find_last_not_of(' ');
    if (end == std::string_view::npos) return false;
    const char last = text[end];
    if (last == '(' || last == '[' || last == '{') return false;
    if (last >= '0' && last <= '9') return true;
    return word.width > 0.0f && mark.x - (word.x + word.width) > kMarkTouchingGap * word.font_size;
}

}  // namespace folioscope
