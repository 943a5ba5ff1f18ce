#include "writer/line_kinds.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>

#include "content/unverified_runs.hpp"
#include "core/utf8.hpp"
#include "fonts/font_style.hpp"
#include "writer/line_text.hpp"
#include "writer/text_chars.hpp"

namespace folioscope {

namespace {

// A size outside every tier and at least this many times the body size is a
// heading one level below the deepest tier counted...
constexpr float kUntieredHeadingRatio = 1.5f;
// ...and at most this many tiers are counted for that level.
constexpr std::size_t kMaxCountedTiers = 3;
// Without tiers, the ratio to the body size that makes a level 1, 2 or 3
// heading; a smaller heading is level 4.
constexpr float kLevel1Ratio = 2.0f;
constexpr float kLevel2Ratio = 1.5f;
constexpr float kLevel3Ratio = 1.25f;
// A numbered list item shows its number and mark within this many characters.
constexpr int kNumberedMarkSpan = 5;
// A Roman section numeral has at most this many letters.
constexpr std::size_t kMaxRomanLength = 5;
// A title in capitals has at least this many letters.
constexpr std::size_t kMinCapitalLetters = 4;
// A section title has at most this many words.
constexpr std::size_t kMaxTitleWords = 12;

// Visits the roles of the line's items in order until `accept` returns a
// value for one.
template <typename Accept>
auto find_role(const TextLine& line, const StructRoleMap* roles, Accept accept) -> decltype(accept(StructRole{})) {
    if (!roles) return std::nullopt;
    auto page = roles->find(line.page);
    if (page == roles->end()) return std::nullopt;
    for (const TextItem& item : line.items) {
        if (!item.mcid) continue;
        auto role = page->second.find(*item.mcid);
        if (role == page->second.end()) continue;
        if (auto found = accept(role->second)) return found;
    }
    return std::nullopt;
}

bool is_neutral_role(StructRole role) {
    switch (role) {
        case StructRole::Document: case StructRole::Part: case StructRole::Art:
        case StructRole::Sect: case StructRole::Div: case StructRole::NonStruct:
        case StructRole::Private: case StructRole::Span:
            return true;
        default:
            return false;
    }
}

std::optional<int> size_heading_level(float size, std::span<const float> tiers, float body_size) {
    const float ratio = size / body_size;
    if (!(ratio >= kMinHeadingRatio)) return std::nullopt;
    if (!tiers.empty()) {
        for (std::size_t i = 0; i < tiers.size(); ++i) {
            if (std::fabs(size - tiers[i]) < kTierTolerance) return static_cast<int>(i) + 1;
        }
        if (ratio >= kUntieredHeadingRatio) return static_cast<int>(std::min<std::size_t>(tiers.size(), kMaxCountedTiers)) + 1;
        return std::nullopt;
    }
    if (ratio >= kLevel1Ratio) return 1;
    if (ratio >= kLevel2Ratio) return 2;
    if (ratio >= kLevel3Ratio) return 3;
    return 4;
}

// The prefixes are non-empty; comparing first bytes first skips the full
// comparison for nearly every line.
bool starts_with_any(std::string_view text, std::initializer_list<std::string_view> prefixes) {
    if (text.empty()) return false;
    for (std::string_view prefix : prefixes) {
        if (prefix.front() == text.front() && text.starts_with(prefix)) return true;
    }
    return false;
}

// "figure " / "table " followed, after white space, by a number, "#" or "(".
bool numbered_after(std::string_view text, std::string_view word) {
    if (!text.starts_with(word)) return false;
    std::string_view rest = text::trim_start(text.substr(word.size()));
    return !rest.empty() && ((rest[0] >= '0' && rest[0] <= '9') || rest[0] == '#' || rest[0] == '(');
}

bool is_numbered_item(std::string_view t) {
    // The first five characters: a digit somewhere and a "." or ")" with only
    // digits before the first of them.
    std::size_t at = 0;
    bool has_digit = false;
    bool has_mark = false;
    for (int n = 0; n < kNumberedMarkSpan && at < t.size(); ++n) {
        std::optional<char32_t> c = text::first_char(t.substr(at));
        std::size_t next = at + 1;
        while (next < t.size() && quorvane::is_utf8_continuation(t[next])) ++next;
        at = next;
        if (text::is_ascii_digit(*c)) has_digit = true;
        if (*c == U'.' || *c == U')') {
            has_mark = true;
        } else if (!has_mark && !text::is_ascii_digit(*c)) {
            return false;  // something other than a digit before the first mark
        }
    }
    return has_digit && has_mark;
}

bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool is_lettered_item(std::string_view t) {
    if (t.size() >= 2 && is_ascii_letter(t[0]) && (t[1] == ')' || t[1] == '.')) return true;
    // "(" and a third character ")": the second may be any one character.
    if (t.empty() || t[0] != '(') return false;
    std::string_view rest = t.substr(1);
    if (rest.empty()) return false;
    std::size_t second = 1;
    while (second < rest.size() && quorvane::is_utf8_continuation(rest[second])) ++second;
    return second < rest.size() && rest[second] == ')';
}

bool is_roman_numeral(std::string_view t) {
    return !t.empty() && t.size() <= kMaxRomanLength && t.find_first_not_of("IVXLC") == std::string_view::npos;
}

bool is_dotted_number(std::string_view t) {
    // "3.1", "3.1.2" and "3.1.": digit groups joined by dots, at least two groups.
    std::size_t groups = 0;
    for (std::size_t at = 0; at < t.size();) {
        const std::size_t end = std::min(t.find('.', at), t.size());
        if (end == at || !text::is_ascii_digits(t.substr(at, end - at))) return false;
        ++groups;
        at = end + 1;
    }
    return groups >= 2;
}

// "II.", "A." or "3.1" (with or without a closing dot) as the first word.
bool is_section_number(std::string_view word) {
    if (is_dotted_number(word.ends_with('.') ? word.substr(0, word.size() - 1) : word)) return true;
    if (!word.ends_with('.')) return false;
    const std::string_view label = word.substr(0, word.size() - 1);
    return is_roman_numeral(label) || (label.size() == 1 && label[0] >= 'A' && label[0] <= 'Z');
}

bool is_in_capitals(std::string_view t) {
    std::size_t letters = 0;
    for (std::size_t at = 0; at < t.size();) {
        const std::optional<char32_t> c = text::first_char(t.substr(at));
        ++at;
        while (at < t.size() && quorvane::is_utf8_continuation(t[at])) ++at;
        if (!c) return false;
        if (!is_letter_char(*c)) {
            // Words and numbers only: a formula or a code line in capitals is no title.
            if (!text::is_ascii_digit(*c) && std::u32string_view(U" &-'\u2019").find(*c) == std::u32string_view::npos) {
                return false;
            }
            continue;
        }
        if (!is_upper_char(*c)) return false;
        ++letters;
    }
    return letters >= kMinCapitalLetters;
}

}  // namespace

namespace {

enum class TitleForm { None, Numbered, Capitals };

TitleForm section_title_form(std::string_view text) {
    const std::string_view t = text::trim(text);
    const std::optional<char32_t> last = text::last_char(t);
    if (!last || std::u32string_view(U".,;:-").find(*last) != std::u32string_view::npos) return TitleForm::None;
    const auto words = text::unicode_words(t);
    if (words.size() > kMaxTitleWords) return TitleForm::None;
    if (words.size() >= 2 && is_section_number(words.front())) {
        const std::optional<char32_t> first = text::first_char(words[1]);
        return first && is_upper_char(*first) ? TitleForm::Numbered : TitleForm::None;
    }
    return is_in_capitals(t) ? TitleForm::Capitals : TitleForm::None;
}

}  // namespace

bool reads_as_section_title(std::string_view text) { return section_title_form(text) != TitleForm::None; }

bool reads_as_numbered_section_title(std::string_view text) {
    return section_title_form(text) == TitleForm::Numbered;
}

std::optional<int> struct_heading_level(const StructRole& role) {
    switch (role) {
        case StructRole::H: case StructRole::H1: return 1;
        case StructRole::H2: return 2;
        case StructRole::H3: return 3;
        case StructRole::H4: return 4;
        case StructRole::H5: return 5;
        case StructRole::H6: return 6;
        default: return std::nullopt;
    }
}

std::optional<int> heading_level(const TextLine& line, std::span<const float> tiers, const StructRoleMap* roles,
                                 float body_size) {
    if (auto tagged = find_role(line, roles, struct_heading_level)) return tagged;
    float size = line.items.empty() ? body_size : line.items.front().font_size;
    return size_heading_level(size, tiers, body_size);
}

std::optional<StructRole> line_structure_type(const TextLine& line, const StructRoleMap* roles) {
    return find_role(line, roles, [](const StructRole& role) -> std::optional<StructRole> {
        if (is_neutral_role(role)) return std::nullopt;
        return role;
    });
}

namespace {

constexpr std::u32string_view kItemMarkers = U"\u2022\u25CF\u25CB\u25E6-*";

// Whether the text holds nothing but item markers and white space, and at
// least one marker: a marker followed by more markers ("\u25CF \u25CF
// \u25CF", the bullets of a table row, or "* * *") opens no item.
bool holds_only_markers(std::string_view text) {
    bool marker = false;
    for (std::size_t at = 0; at < text.size();) {
        const char32_t c = quorvane::next_code_point(text, at);
        if (kItemMarkers.find(c) != std::u32string_view::npos) {
            marker = true;
        } else if (!is_white_space_char(c)) {
            return false;
        }
    }
    return marker;
}

}  // namespace

bool is_list_item(std::string_view text) {
    std::string_view t = text::trim_start(text);
    if (starts_with_any(t, {"\u2022 ", "- ", "* ", "\u25CB ", "\u25CF ", "\u25E6 "})) {
        return !holds_only_markers(t.substr(t.find(' ')));
    }
    if (is_numbered_item(t)) return true;
    return is_lettered_item(t);
}

bool is_caption_line(std::string_view text) {
    std::string_view t = text::trim(text);
    if (starts_with_any(t, {"Figura ", "Fig. ", "Fig ", "Tabela ", "Source:", "Fonte:", "Source ", "Fonte ",
                            "Note:", "Nota:", "Chart ", "Gr\u00E1fico ", "Graph ", "Diagram ", "Image ",
                            "Imagem ", "Photo ", "Foto "})) {
        return true;
    }
    if (numbered_after(t, "Figure ") || numbered_after(t, "Table ")) return true;
    // Lower-casing a whole paragraph is costly; most lines cannot match.
    if (!text::lower_starts_with(t, "figure ") && !text::lower_starts_with(t, "table ") &&
        !text::lower_starts_with(t, "source:")) {
        return false;
    }
    std::string lower = text::to_lower(t);
    return numbered_after(lower, "figure ") || numbered_after(lower, "table ") || lower.starts_with("source:");
}

namespace {

// A line that opens with one of these bullets is a list item, never a heading.
constexpr std::array<std::string_view, 6> kBulletStarts = {"\u2022 ", "\u25CF ", "\u25CB ", "\u25E6 ", "- ", "* "};

// A line indented past the item's marker by more than this share of its
// size hangs under the item's text.
constexpr float kHangingIndentShare = 0.25f;
// A line goes on with the open list item when it starts no more than this
// left of the item's marker...
constexpr float kListMarkerSlack = 5.0f;
// ...and no more than this right of it.
constexpr float kListIndentReach = 50.0f;
// A line this many body sizes or more below the list item opens a block of
// its own, whatever the paragraph gap.
constexpr float kListContinuationGapSizes = 7.0f;

// A title, bold or not, is set at least at this share of the body size.
constexpr float kMinTitleSizeRatio = 0.95f;
// Headings are levels 1 to this.
constexpr int kMaxHeadingLevel = 6;
// A heading's plain text has at least this many bytes.
constexpr std::size_t kMinHeadingBytes = 4;
// Sizes up to this share over the body size may be prose whose size the
// document's body size misjudges (a page of small table lines sets it).
constexpr float kProseSizeRatio = 1.5f;
// A section title at the body size ends short of this share of its page's
// text width.
constexpr float kTitleEndShare = 0.7f;
// A title in a text column is narrower than this share of the line below it.
constexpr float kTitleWidthShare = 0.8f;
// The line a section title heads holds at least this many words.
constexpr std::size_t kMinHeadedWords = 4;

// The score of a bold title: its size's rarity among the document's lines,
// weighed by the first share, and the shares of each sign that sets it off.
// A score of at least kMinBoldTitleScore makes a heading.
constexpr float kRarityWeight = 0.5f;
constexpr float kAllBoldShare = 0.3f;
constexpr float kOpensBlockShare = 0.2f;
constexpr float kShortLineShare = 0.3f;
constexpr float kMinBoldTitleScore = 0.5f;
// A title that is neither bold nor a short isolated line is set in a size
// at least this rare, and holds two to kMaxRareTitleWords words.
constexpr float kMinRarity = 0.97f;
constexpr std::size_t kMaxRareTitleWords = 8;

// A centred line: its page's text is at least kMinCentredPageWidth wide; the
// line spans at most kMaxCentredSpanShare of that width, starts at least
// kMinCentredIndentShare of it right of the left margin, has its middle
// within kCentreToleranceShare of it from the page's centre, and holds at
// most kMaxCentredBytes of text.
constexpr float kMinCentredPageWidth = 50.0f;
constexpr float kMaxCentredSpanShare = 0.8f;
constexpr float kMinCentredIndentShare = 0.1f;
constexpr float kCentreToleranceShare = 0.08f;
constexpr std::size_t kMaxCentredBytes = 120;

// An indented quote: its page's lines start at the left margin for more than
// kMinLeftShare of them, and the quote starts more than kQuoteIndentSizes
// body sizes right of it.
constexpr float kMinLeftShare = 0.5f;
constexpr float kQuoteIndentSizes = 3.0f;

bool has_role(const LineFacts& facts, StructRole role) { return facts.role == role; }

std::size_t dot_runs(std::string_view plain) {
    std::size_t runs = 0;
    std::size_t run = 0;
    for (char c : plain) {
        run = c == '.' ? run + 1 : 0;
        if (run == 3) ++runs;
    }
    return runs;
}

bool starts_with_bullet(std::string_view s) {
    for (std::string_view prefix : kBulletStarts) {
        if (s.starts_with(prefix)) return true;
    }
    return false;
}

}  // namespace

bool has_dot_leaders(std::string_view plain) {
    return plain.find("....") != std::string_view::npos || dot_runs(plain) >= 2;
}

float right_end_of(const TextLine& line) {
    const TextItem& last = line.items.back();
    return last.width > 0.0f ? last.x + last.width : std::numeric_limits<float>::quiet_NaN();
}

float first_word_width(const TextLine& line) {
    const TextItem& item = line.items.front();
    const std::string_view t = text::trim(item.text);
    const std::size_t chars = text::char_count(t);
    if (chars == 0) return 0.0f;
    const std::size_t word = text::char_count(t.substr(0, std::min(t.find(' '), t.size())));
    return item.width * static_cast<float>(word) / static_cast<float>(chars);
}

namespace {

bool has_monospace_font(const TextLine& line, bool monospace_body) {
    for (std::size_t i = 0; i < line.items.size(); ++i) {
        // The items of a line mostly share a font, judged once. The font's
        // BaseFont counts (producers that name every font F1, F2) as well as
        // its resource name, unless the body itself is set in a monospace
        // font (a typed transcript), where it marks no code.
        if (line.items[i].monospace && !monospace_body) return true;
        if (i > 0 && line.items[i].font == line.items[i - 1].font) continue;
        if (is_monospace_font_name(line.items[i].font)) return true;
    }
    return false;
}

// A line of running prose set in a monospace font (a book that opens its
// chapters in a typewriter face, a column of prose in a box) is no code: at
// least this many words...
constexpr std::size_t kMinProseLineWords = 6;
// ...of which at least this share of the characters are letters, the rest
// digits and the punctuation of sentences.
constexpr float kMinProseLetterShare = 0.8f;
// A line that starts with a capital and ends with a full stop is a sentence
// from this many words on.
constexpr std::size_t kMinSentenceWords = 3;

bool is_sentence_punctuation(char32_t c) {
    static constexpr std::u32string_view kMarks = U".,;:!?'\"-\u2018\u2019\u201C\u201D\u2013\u2014";
    return kMarks.find(c) != std::u32string_view::npos;
}

// Whether the line is set out as prose: enough words of letters, a short
// sentence of its own ("Let's pause for a moment."), or, when it goes on
// with an open paragraph, a line that starts in lower case and ends a
// clause or sentence ("centro." under a column of prose).
bool reads_as_prose_line(const LineFacts& facts, bool paragraph_open) {
    const std::string_view text = facts.plain;
    const auto first = text::first_char(text);
    const bool goes_on = paragraph_open && first && is_lower_char(*first) &&
                         (text.ends_with('.') || text.ends_with(','));
    const bool sentence = first && is_upper_char(*first) && text.ends_with('.') && !text.ends_with("..") &&
                          facts.words >= kMinSentenceWords;
    if (facts.words < kMinProseLineWords && !goes_on && !sentence) return false;
    std::size_t letters = 0;
    std::size_t others = 0;
    for (std::size_t at = 0; at < text.size();) {
        const char32_t c = quorvane::next_code_point(text, at);
        if (is_white_space_char(c)) continue;
        if (is_letter_char(c)) {
            ++letters;
        } else if (is_alphanumeric_char(c) || is_sentence_punctuation(c)) {
            ++others;
        } else {
            return false;
        }
    }
    return static_cast<float>(letters) >= kMinProseLetterShare * static_cast<float>(letters + others);
}

// The list item's last line was cut short of its block's right edge by more
// than this line's first word needs: the item ended there, and a line at its
// marker's x starts a block of its own. Unknown widths decide nothing.
bool ends_list_block(const OpenBlocks& open, const TextLine& line, const LineFacts& facts) {
    const float block_right = std::fmax(open.list_block_right, right_end_of(line));
    const float room = block_right - open.list_line_right;
    return room > first_word_width(line) + kWrapSpaceShare * facts.size;
}

// The line goes on with the open list item: it lies at or right of the
// item's marker and is the item's text wrapped: indented under it, or at
// the marker's x after a line that ran to the block's right edge. A line
// set at a heading's size, or at the marker's x all in bold after one that
// is not, heads what follows instead.
bool continues_list(const OpenBlocks& open, const TextLine& line, const LineFacts& facts) {
    if (!open.list_open || line.items.empty() || !open.list_x || !(*open.list_x - kListMarkerSlack <= facts.first_x) ||
        !(facts.first_x <= *open.list_x + kListIndentReach)) {
        return false;
    }
    if (open.list_size > 0.0f && facts.size >= kMinHeadingRatio * open.list_size) return false;
    if (facts.first_x > *open.list_x + kHangingIndentShare * facts.size) return true;
    const std::optional<char32_t> first = text::first_char(facts.plain);
    if (facts.all_bold && !open.list_line_bold && first && !is_lower_char(*first)) return false;
    return !ends_list_block(open, line, facts);
}

// The next line of the same page goes on with the sentence: it follows
// within the paragraph gap and opens in lower case, or this line ends in a
// hyphen. Such a line is never a heading.
bool continues_on_next_line(const LineContext& in, const LineFacts& facts) {
    if (facts.plain.ends_with('-') || facts.plain.ends_with(',')) return true;
    if (facts.index + 1 >= in.stats.lines.size()) return false;
    const TextLine& line = in.stats.lines[facts.index];
    const TextLine& next = in.stats.lines[facts.index + 1];
    if (next.page != line.page || !(line.y - next.y <= in.stats.paragraph_gap)) return false;
    const std::optional<char32_t> first = text::first_char(text::trim_start(trimmed_line_text(next, false, false)));
    return first && is_lower_char(*first);
}

// A numbered section title set off by less than a paragraph gap (small
// capitals at the body size, a tight layout) still stands on its own line
// when the line before it ends a sentence and the line after it opens one.
bool set_off_between_sentences(const LineContext& in, const LineFacts& facts, std::string_view next_text) {
    if (facts.index == 0 || !reads_as_numbered_section_title(facts.plain)) return false;
    const TextLine& previous = in.stats.lines[facts.index - 1];
    if (previous.page != in.stats.lines[facts.index].page) return false;
    const std::string previous_text = trimmed_line_text(previous, false, false);
    const std::optional<char32_t> end = text::last_char(text::trim(previous_text));
    const std::optional<char32_t> opening = text::first_char(next_text);
    return end && std::u32string_view(U".!?:").find(*end) != std::u32string_view::npos && opening &&
           is_upper_char(*opening);
}

// Whether the line ends well short of where the text around it does: of the
// page's right margin, or for a line of a text column of the line it heads
// (the page's margin lies beyond every column but the last).
bool ends_short_of_the_text(const LineContext& in, const TextLine& line, const TextLine& next) {
    const TextItem& last = line.items.back();
    if (line.in_column) {
        const float width = last.x + last.width - line.items.front().x;
        const TextItem& next_last = next.items.back();
        return width < kTitleWidthShare * (next_last.x + next_last.width - next.items.front().x);
    }
    if (auto found = in.stats.page_margins.find(line.page); found != in.stats.page_margins.end()) {
        const PageMargins& m = found->second;
        return last.x + last.width < m.left + kTitleEndShare * m.width;
    }
    return true;
}

// A body-size section title on a line of its own ("II. Background",
// "3.1 Setup", "INTRODUCTION"): it stands below a paragraph gap (or, when
// numbered, between two sentences), ends well short of the text around it
// and is followed on its page by text that is not a list item.
bool stands_as_section_title(const LineContext& in, const TextLine& line, const LineFacts& facts) {
    if (line.items.empty() || !reads_as_section_title(facts.plain)) return false;
    if (facts.index + 1 >= in.stats.lines.size()) return false;
    // The text it heads: a line of running text, not a list item, another
    // label or a short line in capitals.
    const TextLine& next = in.stats.lines[facts.index + 1];
    if (next.page != line.page || next.items.empty()) return false;
    const std::string next_text = trimmed_line_text(next, false, false);
    if (!(facts.dy > in.stats.paragraph_gap) && !set_off_between_sentences(in, facts, next_text)) return false;
    if (!ends_short_of_the_text(in, line, next)) return false;
    return text::word_count_up_to(next_text, kMinHeadedWords) >= kMinHeadedWords && !is_list_item(next_text) && !reads_as_section_title(next_text);
}

// A title found by its weight or its form: one level below the deepest
// heading tier in use.
int level_below_tiers(const TierSet& tiers) {
    return std::min<int>(static_cast<int>(std::max<std::size_t>(tiers.tiers_used, 1)) + 1, kMaxHeadingLevel);
}

std::optional<int> bold_score_level(const OpenBlocks& open, const LineContext& in, const LineFacts& facts) {
    const float body_size = in.stats.body.body_size;
    if (!(facts.size >= kMinTitleSizeRatio * body_size) || facts.words < 1 || facts.words > kMaxHeadingWords) {
        return std::nullopt;
    }
    float rarity = 0.0f;
    const SizeHistogram& line_size_counts = in.stats.body.line_size_counts;
    if (line_size_counts.total > 0) {
        const auto count = static_cast<float>(line_size_counts.weight_of(truncated_size_key(facts.size)));
        rarity = 1.0f - count / static_cast<float>(line_size_counts.total);
    }
    const bool marked = in.stats.short_line_marks.contains(facts.index);
    float score = kRarityWeight * rarity;
    if (facts.all_bold) score += kAllBoldShare;
    if (!open.paragraph_open) score += kOpensBlockShare;
    if (marked) score += kShortLineShare;
    const bool enough_words = (marked || facts.all_bold) ? facts.words >= 2
                                                         : rarity >= kMinRarity && facts.words >= 2 && facts.words <= kMaxRareTitleWords;
    if (!enough_words || !(score >= kMinBoldTitleScore) || open.paragraph_open) return std::nullopt;
    if (continues_on_next_line(in, facts)) return std::nullopt;
    return level_below_tiers(in.stats.tiers);
}

// Text at a right angle to the page's own (a stamp up the margin) is no
// heading, however large it is set.
bool runs_across_page(const TextLine& line) {
    return !line.items.empty() &&
           std::all_of(line.items.begin(), line.items.end(), [](const TextItem& item) { return item.across; });
}

bool has_lower_letters(std::string_view word, std::size_t at_least) {
    return static_cast<std::size_t>(std::count_if(word.begin(), word.end(), [](char c) {
               return c >= 'a' && c <= 'z';
           })) >= at_least;
}

// A line of prose rather than a title: it starts lower-case (it continues a
// sentence), or it ends one: three words or more closed by a full stop after
// a word in lower case (not a numbering such as "II." or an ellipsis).
bool reads_as_sentence_part(std::string_view plain, std::size_t words) {
    const std::string_view t = text::trim(plain);
    const auto first = text::first_char(t);
    if (first && is_lower_char(*first)) return true;
    if (words < 3 || !t.ends_with('.') || t.ends_with("..")) return false;
    return has_lower_letters(text::last_word(t.substr(0, t.size() - 1)), 2);
}

// A line of signs (codes read through the wrong map, a formula) says nothing
// a heading would, however large it is set. Full stops and underscores are
// left out of the judgement: they fill the leaders of contents lines.
bool reads_as_signs_apart_from_leaders(std::string_view plain) {
    std::string kept;
    kept.reserve(plain.size());
    for (char c : plain) {
        if (c != '.' && c != '_') kept += c;
    }
    return reads_as_signs(kept);
}

std::optional<int> detected_level(const OpenBlocks& open, const LineContext& in, const LineFacts& facts) {
    if (facts.plain.size() < kMinHeadingBytes || facts.words > kMaxHeadingWords) return std::nullopt;
    // Set in bold, a title may still end in a full stop or wrap onto a line
    // in lower case; plain text that does so is prose.
    if (!facts.all_bold && facts.size / in.stats.body.body_size < kProseSizeRatio &&
        reads_as_sentence_part(facts.plain, facts.words))
        return std::nullopt;
    if (runs_across_page(in.stats.lines[facts.index])) return std::nullopt;
    if (starts_with_bullet(text::trim_start(facts.plain))) return std::nullopt;
    // A heading names something: a line without a letter or a digit (a row
    // of registration bars, a rule of dashes) names nothing, however large.
    if (reads_as_signs_apart_from_leaders(facts.plain) || !contains_letter_or_digit(facts.plain)) return std::nullopt;
    const float body_size = in.stats.body.body_size;
    const TierSet& tiers = in.stats.tiers;
    if (auto level = size_heading_level(facts.size, {tiers.tiers.data(), tiers.tiers_used}, body_size)) return level;
    if (auto level = bold_score_level(open, in, facts)) return level;
    const float ratio = facts.size / body_size;
    if (ratio < kMinHeadingRatio && ratio >= kMinTitleSizeRatio && !continues_on_next_line(in, facts) &&
        stands_as_section_title(in, in.stats.lines[facts.index], facts)) {
        return level_below_tiers(tiers);
    }
    return std::nullopt;
}

std::optional<int> heading_of(const OpenBlocks& open, const LineContext& in, const TextLine& line,
                              const LineFacts& facts) {
    std::optional<int> structure_level;
    if (facts.role) {
        if (auto level = struct_heading_level(*facts.role); level && !in.stats.ignored_struct_levels.contains(*level)) {
            structure_level = level;
        }
    }
    const bool in_list = continues_list(open, line, facts) && facts.dy >= 0.0f &&
                         in.stats.paragraph_gap >= facts.dy && !is_list_item(facts.plain);
    std::optional<int> detected;
    if (in.options.detect_headings && !in_list) detected = detected_level(open, in, facts);
    return structure_level ? structure_level : detected;
}

bool is_centred(const LineContext& in, const TextLine& line, const LineFacts& facts) {
    // A line of a text column is measured against the page, not its column:
    // the middle column of three would pass line by line.
    if (!in.options.center_lines || line.items.empty() || line.in_column) return false;
    auto found = in.stats.page_margins.find(line.page);
    if (found == in.stats.page_margins.end()) return false;
    const PageMargins& m = found->second;
    const float w = m.width;
    const float right = line.items.back().x + line.items.back().width;
    const float span = right - facts.first_x;
    const float mid = (facts.first_x + right) / 2.0f;
    std::size_t bytes = 0;
    for (const TextItem& item : line.items) bytes += item.text.size();
    return w >= kMinCentredPageWidth && span <= kMaxCentredSpanShare * w &&
           facts.first_x >= m.left + kMinCentredIndentShare * w &&
           std::fabs(mid - m.center) <= kCentreToleranceShare * w && bytes <= kMaxCentredBytes;
}

// The margins of the line's page, when indented quotes are looked for.
const PageMargins* quote_margins(const LineContext& in, const TextLine& line) {
    if (!in.options.indent_blockquotes) return nullptr;
    auto found = in.stats.page_margins.find(line.page);
    return found == in.stats.page_margins.end() ? nullptr : &found->second;
}

bool is_indented_quote(const LineContext& in, const PageMargins& m, const LineFacts& facts) {
    return m.left_share > kMinLeftShare && !m.multi_left &&
           facts.first_x > m.left + kQuoteIndentSizes * in.stats.body.body_size;
}

LineKind line_kind(const LineContext& in, const OpenBlocks& open, const TextLine& line, const LineFacts& facts,
                   bool code, const PageMargins* margins, int& level) {
    if (has_role(facts, StructRole::Caption) || is_caption_line(facts.plain)) return LineKind::Caption;
    if (auto heading = heading_of(open, in, line, facts)) {
        level = *heading;
        return LineKind::Heading;
    }
    const bool list_item = is_list_item(facts.plain);
    if (has_role(facts, StructRole::LI) && !list_item && !open.list_open) return LineKind::StructListItem;
    if (in.options.detect_lists && list_item) return LineKind::ListItem;
    // A line set off from the list by more than a paragraph gap opens a
    // paragraph of its own.
    if (continues_list(open, line, facts) && facts.dy < kListContinuationGapSizes * in.stats.body.body_size &&
        !(facts.dy > in.stats.paragraph_gap) && !list_item && !has_dot_leaders(facts.plain)) {
        return LineKind::ListContinuation;
    }
    if (has_role(facts, StructRole::BlockQuote)) return LineKind::StructQuote;
    if (is_centred(in, line, facts)) return LineKind::Centered;
    if (margins && is_indented_quote(in, *margins, facts)) return LineKind::IndentedQuote;
    return code ? LineKind::Code : LineKind::Paragraph;
}

}  // namespace

LineClass classify_line(const LineContext& in, const OpenBlocks& open, const TextLine& line, const LineFacts& facts) {
    LineClass result;
    result.code = has_role(facts, StructRole::Code) ||
                  (in.options.detect_code_blocks && has_monospace_font(line, in.stats.monospace_body) &&
                   !reads_as_prose_line(facts, open.paragraph_open));
    const PageMargins* margins = quote_margins(in, line);
    result.kind = line_kind(in, open, line, facts, result.code, margins, result.level);
    result.ends_quote = margins && (result.kind == LineKind::Code || result.kind == LineKind::Paragraph);
    return result;
}

}  // namespace folioscope
