#include "writer/line_kinds.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "core/utf8.hpp"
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
        if (!text::is_alphabetic(*c)) {
            // Words and numbers only: a formula or a code line in capitals is no title.
            if (!text::is_ascii_digit(*c) && std::u32string_view(U" &-'\u2019").find(*c) == std::u32string_view::npos) {
                return false;
            }
            continue;
        }
        if (!text::is_upper(*c)) return false;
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
        return first && text::is_upper(*first) ? TitleForm::Numbered : TitleForm::None;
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
        } else if (!text::is_white_space(c)) {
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

}  // namespace folioscope
