#include "writer/line_text.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "content/raised_marks.hpp"
#include "writer/text_chars.hpp"
#include "layout/text_measures.hpp"
#include "text/char_classes.hpp"

namespace folioscope {

namespace {

// Gaps between measured items, as fractions of the previous item's font size
// unless said otherwise.
// A line's own word-gap ratio above this is trusted as its word gap.
constexpr float kTrustedWordGapRatio = 0.2f;
// A single character joins its neighbour across a gap below this many of the
// previous item's per-character widths.
constexpr float kSingleCharJoinWidths = 1.25f;
// A single character next to a longer item joins below this gap.
constexpr float kSingleCharJoinGap = 0.2f;
// Two single characters of one number join below this gap.
constexpr float kNumberCharJoinGap = 0.25f;
// Two longer items join below this gap when both sides are lower-case letters...
constexpr float kLowerJoinGap = 0.18f;
// ...and below this gap otherwise.
constexpr float kOtherJoinGap = 0.15f;
// A gap wider than this is a space whatever else holds.
constexpr float kMaxJoinGap = 3.0f;
// Items closer than this touch: producers with the "C0_"/"C2_" font prefix
// split words this way.
constexpr float kTouchingGap = 0.01f;
// Touching items of such fonts are separated only when the previous holds at
// least this many words.
constexpr std::size_t kMinTouchingWords = 3;
// The parts of a number (digits, sign, separators) join below this gap.
constexpr float kNumberPartJoinGap = 0.3f;

// Gaps between unmeasured items, in estimated character widths.
// The estimated width of a character as a fraction of the font size.
constexpr float kEstimatedCharWidth = 0.45f;
// A gap wider than this many characters is a space.
constexpr float kMaxEstimatedJoinGap = 6.0f;
// Items with CJK characters at the gap join below this...
constexpr float kCjkJoinGap = 0.8f;
// ...letters of the same case below this...
constexpr float kSameCaseJoinGap = 0.8f;
// ...anything not a letter below this...
constexpr float kNonLetterJoinGap = 0.5f;
// ...and an upper-case letter followed by a lower-case one below this.
constexpr float kMixedCaseJoinGap = 0.3f;

// An item smaller than this ratio of its neighbour's size...
constexpr float kSmallerSizeRatio = 0.85f;
// ...and moved off its baseline by more than this many points is an exponent,
// index or footnote mark.
constexpr float kMinBaselineShift = 1.0f;
// ...when it stands no further than this many of the previous item's size
// after it, less than a word space (a smaller, raised glyph further off,
// such as a letter set apart or the bullet of the next table cell, is a word
// of its own).
constexpr float kMaxMarkGap = 0.2f;
// A mark that starts further back than this many of the previous item's
// size inside it stood inside its text (an index line drawn apart from the
// words it marks): it is no mark of the item's last word.
constexpr float kMaxMarkReachBack = 1.0f;
// Items whose baselines differ by less than this fraction of the font size
// sit on one baseline.
constexpr float kSameBaselineFraction = 0.5f;

bool is_closing_punctuation(char32_t c) {
    switch (c) {
        case U'!': case U'\'': case U')': case U',': case U'.': case U';': case U'?': case U']': case U'}':
            return true;
        default:
            return false;
    }
}

bool cjk(std::optional<char32_t> c) { return c && is_cjk_char(*c); }
bool digit(std::optional<char32_t> c) { return c && text::is_ascii_digit(*c); }
bool is(std::optional<char32_t> c, char32_t want) { return c && *c == want; }

bool number_boundary(std::optional<char32_t> ch, std::optional<char32_t> c) {
    bool digit_or_percent_next = digit(c) || is(c, U'%');
    bool number_before = digit(ch) || is(ch, U',') || is(ch, U'.');
    bool sign_before = is(ch, U'+') || is(ch, U'-');
    return (digit_or_percent_next && number_before) || (digit(c) && sign_before);
}

// The word-gap thresholds of a measured gap that no earlier rule settled.
bool measured_gap_is_no_space(const TextItem& prev, const TextItem& cur, float gap, std::optional<char32_t> ch,
                              std::optional<char32_t> c, float ratio) {
    const float ps = prev.font_size;
    const std::size_t n_prev = text::char_count(text::trim(prev.text));
    const std::size_t n_cur = text::char_count(text::trim(cur.text));
    if (ratio > kTrustedWordGapRatio) {
        if (n_prev == 1) return gap < kSingleCharJoinWidths * prev.width;
        // With no characters before, the threshold is unbounded (+inf).
        if (n_cur == 1) return gap < kSingleCharJoinWidths * prev.width / static_cast<float>(n_prev);
        return gap < ratio * ps;
    }
    if ((n_prev == 1) != (n_cur == 1)) return gap < kSingleCharJoinGap * ps;
    if (n_prev == 1) {
        bool number_left = digit(ch) || is(ch, U'%') || is(ch, U'+') || is(ch, U',') || is(ch, U'-') || is(ch, U'.');
        bool number_right = digit(c) || is(c, U'%');
        float factor = number_left && number_right ? kNumberCharJoinGap : ratio;
        return gap < factor * ps;
    }
    bool both_lower = ch && c && is_lower_char(*ch) && is_lower_char(*c);
    return gap < (both_lower ? kLowerJoinGap : kOtherJoinGap) * ps;
}

bool measured_no_space(const TextItem& prev, const TextItem& cur, std::optional<char32_t> ch,
                       std::optional<char32_t> c, float ratio) {
    const float ps = prev.font_size;
    float gap = cur.x >= prev.x ? cur.x - (prev.x + prev.width) : prev.x - (cur.x + cur.width);
    if (gap > kMaxJoinGap * ps || gap < -ps) return false;
    if (!cjk(ch) && !cjk(c) && gap >= 0.0f && gap < kTouchingGap * ps && has_c0_c2_font_prefix(prev.font)) {
        return text::word_count(prev.text) >= kMinTouchingWords;
    }
    if (number_boundary(ch, c)) {
        if (gap == -ps) return false;
        return gap < kNumberPartJoinGap * ps;
    }
    return measured_gap_is_no_space(prev, cur, gap, ch, c, ratio);
}

// Without a measured width the previous item's extent is estimated from its
// character count at 0.45 of the font size per character.
bool estimated_no_space(const TextItem& prev, const TextItem& cur, std::optional<char32_t> ch,
                        std::optional<char32_t> c) {
    const float l = kEstimatedCharWidth * prev.font_size;
    float gap = cur.x - (prev.x + l * static_cast<float>(text::char_count(prev.text)));
    if (gap > kMaxEstimatedJoinGap * l) return false;
    if (cjk(ch) || cjk(c)) return gap < kCjkJoinGap * l;
    if (!ch || !c || !is_letter_char(*ch) || !is_letter_char(*c)) return gap < kNonLetterJoinGap * l;
    bool both_upper = is_upper_char(*ch) && is_upper_char(*c);
    bool both_lower = is_lower_char(*ch) && is_lower_char(*c);
    if (both_upper || both_lower) return gap < kSameCaseJoinGap * l;
    if (is_lower_char(*ch) && is_upper_char(*c)) return false;
    return gap < kMixedCaseJoinGap * l;
}

bool starts_with_byte(std::string_view s, char b) { return !s.empty() && s.front() == b; }
bool ends_with_byte(std::string_view s, char b) { return !s.empty() && s.back() == b; }

// `mark` is smaller than `text` and raised or lowered off its baseline by
// more than a point: an exponent, index or footnote mark.
bool is_mark_of(const TextItem& mark, const TextItem& text) {
    return mark.font_size / text.font_size < kSmallerSizeRatio && std::fabs(mark.y - text.y) > kMinBaselineShift;
}

// A mark close after the previous item is attached to it. Without a
// measured width the distance is not judged. An item that ends in a space
// drawn on the page ("up to " before the raised 1 of a fraction) keeps it:
// its width reaches over the space, so the mark only seems close.
bool is_attached_mark(const TextItem& prev, const TextItem& cur) {
    if (!is_mark_of(cur, prev) || ends_with_byte(prev.text, ' ')) return false;
    if (!(prev.width > 0.0f)) return true;
    const float gap = cur.x - (prev.x + prev.width);
    return !(gap > kMaxMarkGap * prev.font_size) && !(gap < -kMaxMarkReachBack * prev.font_size);
}

// A reference mark raised after a figure or a sign: see
// `mark_stands_apart`. After a letter the rule for raised items holds.
bool is_mark_set_apart(const TextItem& prev, const TextItem& cur) {
    if (!is_raised_mark_over(cur, prev.y, prev.font_size)) return false;
    const std::optional<char32_t> last = text::last_char(text::trim_end(prev.text));
    return last && !is_letter_char(*last) && mark_stands_apart(prev, cur);
}

// Below this share of the text's size, a measured gap between a reference
// mark and the word after it is the rounding of their positions: they touch.
constexpr float kMarkTouchingGap = 0.02f;

// A word set apart after a reference mark is a word of its own, however
// narrow the gap at the text's size; punctuation follows the usual rules
// ("1" "/2").
bool is_word_after_mark(const TextItem& prev, const TextItem& cur) {
    if (!is_raised_mark_over(prev, cur.y, cur.font_size)) return false;
    const std::optional<char32_t> first = text::first_char(text::trim_start(cur.text));
    return first && is_alphanumeric_char(*first) && prev.width > 0.0f &&
           cur.x - (prev.x + prev.width) > kMarkTouchingGap * cur.font_size;
}

bool settle_no_space(const TextItem& prev, const TextItem& cur, float ratio) {
    if (ends_with_byte(prev.text, ' ') || starts_with_byte(cur.text, ' ')) return false;
    const std::optional<char32_t> ch = text::last_char(text::trim_end(prev.text));
    const std::optional<char32_t> c = text::first_char(text::trim_start(cur.text));
    if (c && is_closing_punctuation(*c)) return true;
    if (is(ch, U':') && c && is_alphanumeric_char(*c)) return false;
    if (prev.width > 0.0f) return measured_no_space(prev, cur, ch, c, ratio);
    return estimated_no_space(prev, cur, ch, c);
}

}  // namespace

bool has_c0_c2_font_prefix(std::string_view font) {
    return font.size() >= 3 && (font.starts_with("C2_") || font.starts_with("C0_"));
}

bool needs_space_between(const TextItem& prev, const TextItem& cur, std::string_view text_so_far,
                         float word_gap_ratio) {
    if (is_mark_set_apart(prev, cur) || is_word_after_mark(prev, cur))
        return !ends_with_byte(text_so_far, ' ') && !starts_with_byte(cur.text, ' ');
    // The text after a mark (an index, an exponent) is spaced at its own
    // size: the gap after the "i" of "x_i" is a word space of the text, not
    // of the mark.
    if (is_mark_of(prev, cur)) {
        TextItem mark = prev;
        mark.font_size = cur.font_size;
        if (settle_no_space(mark, cur, word_gap_ratio)) return false;
    } else if (settle_no_space(prev, cur, word_gap_ratio)) {
        return false;
    }
    // A hyphen joins its neighbours unless the measured gaps on both sides
    // are word gaps: a dash printed between spaces ("counterparts - as")
    // keeps them, a word split by the extraction ("Victoria" "-" "PJ") joins.
    // Only items on one baseline that do not overlap have a gap to measure
    // (a table cell joins the lines of its text; an overlap is a misjudged
    // width).
    const bool measured = prev.width > 0.0f && std::fabs(cur.y - prev.y) < kSameBaselineFraction * prev.font_size &&
                          cur.x >= prev.x + prev.width;
    if (ends_with_byte(text_so_far, '-')) return measured && text_so_far.ends_with(" -");
    if (text::trim(cur.text) == "-") return measured;
    if (starts_with_byte(cur.text, '-') && !starts_with_minus_number(cur.text)) return false;
    if (is_attached_mark(prev, cur)) return false;
    if (ends_with_byte(text_so_far, ' ') || starts_with_byte(cur.text, ' ')) return false;
    return true;
}

namespace {

// Room for every item's text and a space between each two, so a line's
// plain text is built without regrowing (and a short one stays inline).
std::size_t joined_size(const TextLine& line) {
    std::size_t size = 0;
    for (const auto& item : line.items) size += item.text.size() + 1;
    return size == 0 ? 0 : size - 1;
}

std::string plain_line_text(const TextLine& line) {
    std::string out;
    out.reserve(joined_size(line));
    for (std::size_t i = 0; i < line.items.size(); ++i) {
        if (i > 0 && needs_space_between(line.items[i - 1], line.items[i], out, line.word_gap_ratio)) out += ' ';
        out += line.items[i].text;
    }
    return out;
}

// One non-blank item of a marked line: its trimmed text, whether a space
// goes before it, and the emphasis it asks for.
struct MarkedPiece {
    std::string_view text;
    bool space_before = false;
    bool bold = false;
    bool italic = false;
};

// The last bytes of a text as it grows: the space rules read no further
// back than two bytes from its end, so a long line's text is not built twice.
class TextTail {
public:
    bool empty() const { return !started_; }
    std::string_view view() const { return std::string_view(bytes_, size_); }
    void append(std::string_view text) {
        if (text.empty()) return;
        started_ = true;
        for (const char c : text.substr(text.size() - std::min(text.size(), kKept))) {
            if (size_ == kKept) {
                bytes_[0] = bytes_[1];
                size_ = 1;
            }
            bytes_[size_++] = c;
        }
    }

private:
    static constexpr std::size_t kKept = 2;
    char bytes_[kKept] = {};
    std::size_t size_ = 0;
    bool started_ = false;
};

std::vector<MarkedPiece> marked_pieces(const TextLine& line, bool bold_markers, bool italic_markers) {
    std::vector<MarkedPiece> pieces;
    pieces.reserve(line.items.size());
    TextTail so_far;  // the end of the plain text so far, for the space rules
    for (std::size_t i = 0; i < line.items.size(); ++i) {
        const TextItem& item = line.items[i];
        const std::string_view trimmed = text::trim(item.text);
        if (trimmed.empty()) continue;
        const bool space =
            !so_far.empty() && (needs_space_between(line.items[i - 1], item, so_far.view(), line.word_gap_ratio) ||
                                (starts_with_byte(item.text, ' ') && !ends_with_byte(so_far.view(), ' ')));
        if (space) so_far.append(" ");
        so_far.append(trimmed);
        pieces.push_back({trimmed, space, bold_markers && item.bold, italic_markers && item.italic});
    }
    return pieces;
}

// `right` follows the piece before it with no space between, and `c`, the
// character at that boundary on the far side of a marker, belongs to a word.
bool touches_word_char(const MarkedPiece& right, std::optional<char32_t> c) {
    return !right.space_before && c && text::is_word_char(*c);
}

// Emphasis markers never open or close inside a word ("instead*f* of"):
// a run of the style with a word character against its outside edge is
// written without its markers. A marker with white space, punctuation or
// the line's end outside it and the run's text inside is always one that
// CommonMark reads as opening or closing.
void drop_markers_inside_words(std::vector<MarkedPiece>& pieces, bool MarkedPiece::*style) {
    for (std::size_t start = 0; start < pieces.size();) {
        if (!(pieces[start].*style)) {
            ++start;
            continue;
        }
        std::size_t end = start + 1;
        while (end < pieces.size() && pieces[end].*style) ++end;
        const bool opens_in_word =
            start > 0 && touches_word_char(pieces[start], text::last_char(pieces[start - 1].text));
        const bool closes_in_word =
            end < pieces.size() && touches_word_char(pieces[end], text::first_char(pieces[end].text));
        if (opens_in_word || closes_in_word) {
            for (std::size_t k = start; k < end; ++k) pieces[k].*style = false;
        }
        start = end;
    }
}

std::string marked_line_text(const TextLine& line, bool bold_markers, bool italic_markers) {
    std::vector<MarkedPiece> pieces = marked_pieces(line, bold_markers, italic_markers);
    drop_markers_inside_words(pieces, &MarkedPiece::bold);
    drop_markers_inside_words(pieces, &MarkedPiece::italic);
    std::string out;
    out.reserve(joined_size(line));  // emphasis markers may still grow it
    bool bold_open = false;
    bool italic_open = false;
    for (const MarkedPiece& piece : pieces) {
        if (italic_open && !piece.italic) {
            out += '*';
            italic_open = false;
        }
        if (bold_open && !piece.bold) {
            out += "**";
            bold_open = false;
        }
        if (piece.space_before) out += ' ';
        if (piece.bold && !bold_open) {
            out += "**";
            bold_open = true;
        }
        if (piece.italic && !italic_open) {
            out += '*';
            italic_open = true;
        }
        out += piece.text;
    }
    if (italic_open) out += '*';
    if (bold_open) out += "**";
    return out;
}

}  // namespace

std::string line_text(const TextLine& line, bool bold_markers, bool italic_markers) {
    if (!bold_markers && !italic_markers) return plain_line_text(line);
    return marked_line_text(line, bold_markers, italic_markers);
}

std::string trimmed_line_text(const TextLine& line, bool bold_markers, bool italic_markers) {
    std::string out = line_text(line, bold_markers, italic_markers);
    const std::string_view kept = text::trim(out);
    if (kept.size() == out.size()) return out;
    if (kept.empty()) return {};
    // Cut the text down to its trimmed part in place.
    const auto start = static_cast<std::size_t>(kept.data() - out.data());
    const std::size_t size = kept.size();
    out.erase(start + size);
    out.erase(0, start);
    return out;
}

}  // namespace folioscope
