#include "tables/heuristic_phrases.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numeric>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "layout/text_measures.hpp"
#include "text/figures.hpp"

namespace folioscope {

namespace {

// Items within this many points of height form one line.
constexpr float kLineTolerance = 5.0f;
// A run of figures is wider than this multiple of its font size and holds
// at least this many amounts.
constexpr float kMinFigureRunWidth = 20.0f;
constexpr std::size_t kMinFigures = 3;
// A gap wider than this share of the font size between two items of a
// phrase is a space.
constexpr float kWordGapShare = 0.13f;
// A figure split from a run takes this share of its slot's width.
constexpr float kFigureWidthShare = 0.9f;
// The next item joins a phrase when its size differs by at most this share
// and its gap lies between this overlap and this gap, as shares of the size.
constexpr float kSameSizeShare = 0.2f;
constexpr float kMaxOverlapShare = 0.5f;
constexpr float kMaxPhraseGapShare = 0.75f;
// Small capitals are at least this share of their capitals' size, on the
// same baseline within this share of it.
constexpr float kMinSmallCapitalShare = 0.6f;
constexpr float kSameBaselineShare = 0.1f;

}  // namespace

std::size_t FirstLineWithin::place(float y) {
    std::optional<std::size_t> found;
    if (std::isfinite(y)) {
        // Lines are pairwise at least `reach` apart, so only the few lines
        // whose y lies inside a slightly wider window can qualify.
        float slack = reach_ * 2.0f;
        auto it = std::lower_bound(by_y_.begin(), by_y_.end(), y - slack,
                                   [](const auto& entry, float value) { return entry.first < value; });
        for (; it != by_y_.end() && it->first <= y + slack; ++it) {
            if (std::fabs(it->first - y) < reach_ && (!found || it->second < *found)) found = it->second;
        }
    }
    if (found) return *found;
    firsts_.push_back(y);
    std::size_t line = firsts_.size() - 1;
    if (std::isfinite(y)) {
        auto at = std::lower_bound(by_y_.begin(), by_y_.end(), y,
                                   [](const auto& entry, float value) { return entry.first < value; });
        by_y_.insert(at, {y, line});
    }
    return line;
}

namespace {

// Item indices line by line: lines from the top (ties in order of creation),
// each line's items left to right. `bounds` holds where each line starts in
// `order`, then the end.
struct LineOrder {
    std::vector<std::size_t> order;
    std::vector<std::size_t> bounds;
};

LineOrder group_lines(std::span<const TextItem> items) {
    FirstLineWithin grouping(kLineTolerance);
    grouping.reserve(items.size());
    std::vector<std::size_t> line_of(items.size());
    std::vector<std::size_t> counts;
    for (std::size_t i = 0; i < items.size(); ++i) {
        line_of[i] = grouping.place(items[i].y);
        if (line_of[i] == counts.size()) counts.push_back(0);
        ++counts[line_of[i]];
    }
    std::vector<std::size_t> top_down(counts.size());
    for (std::size_t line = 0; line < top_down.size(); ++line) top_down[line] = line;
    sort_stably(top_down.begin(), top_down.end(), [&](std::size_t a, std::size_t b) {
        return total_less(grouping.line_y(b), grouping.line_y(a));
    });
    // Each line's slot in `order`; filling the slots in item order keeps a
    // line's items in their input order before they are sorted by x.
    LineOrder out;
    out.bounds.reserve(counts.size() + 1);
    std::vector<std::size_t> next(counts.size());
    std::size_t at = 0;
    for (auto line : top_down) {
        out.bounds.push_back(at);
        next[line] = at;
        at += counts[line];
    }
    out.bounds.push_back(at);
    out.order.resize(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) out.order[next[line_of[i]]++] = i;
    for (std::size_t line = 0; line + 1 < out.bounds.size(); ++line) {
        sort_stably_by(out.order.begin() + static_cast<std::ptrdiff_t>(out.bounds[line]),
                       out.order.begin() + static_cast<std::ptrdiff_t>(out.bounds[line + 1]),
                       [&](std::size_t i) { return items[i].x; });
    }
    return out;
}

// Whether the text starts (`first`) or ends with an upper-case letter.
bool upper_case_at(std::string_view text, bool first) {
    if (text.empty()) return false;
    std::size_t pos = 0;
    char32_t c = 0;
    if (first) {
        c = next_code_point(text, pos);
    } else {
        while (pos < text.size()) c = next_code_point(text, pos);
    }
    return is_letter_char(c) && is_upper_char(c);
}

// Small capitals: upper-case letters set smaller, touching the capital
// before them on its baseline ("T" "HRESHOLD"); one word whatever the sizes.
bool continues_in_small_capitals(const TextItem& e, const TextItem& previous) {
    const float size = previous.font_size;
    const float gap = e.x - (previous.x + previous.width);
    return e.font_size < size && e.font_size >= kMinSmallCapitalShare * size && std::fabs(e.y - previous.y) <= kSameBaselineShare * size &&
           gap >= -kMaxOverlapShare * size && gap <= kWordGapShare * size && upper_case_at(previous.text, false) &&
           upper_case_at(e.text, true);
}

bool continues_phrase(const TextItem& e, const TextItem& previous, float size, float right) {
    float gap = e.x - right;
    if (continues_in_small_capitals(e, previous)) return true;
    return std::fabs(e.font_size - size) <= kSameSizeShare * size && gap >= -kMaxOverlapShare * size &&
           gap <= kMaxPhraseGapShare * size;
}

bool is_split_letter(char32_t c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
    return c >= 0xAA && is_letter_char(c);
}

bool has_two_letters_in_a_row(std::string_view text) {
    bool previous = false;
    for (std::size_t pos = 0; pos < text.size();) {
        bool letter = is_split_letter(next_code_point(text, pos));
        if (letter && previous) return true;
        previous = letter;
    }
    return false;
}

bool is_dash_token(std::string_view token) {
    return token == "-" || token == "\u2012" || token == "\u2013" || token == "\u2014";
}

// An amount written right after its currency sign ("$49,497").
bool is_currency_amount(std::string_view token) {
    for (std::string_view sign : {"$", "\u20AC", "\u00A3", "\u00A5"}) {
        if (token.size() > sign.size() && token.starts_with(sign)) return is_figure(token.substr(sign.size()), kBracketSigns);
    }
    return false;
}

// The figures of a run of amounts, or nothing when some token is no figure.
std::optional<std::vector<std::string>> amount_tokens(std::string_view text) {
    auto tokens = quorvane::unicode_words(text);
    std::vector<std::string> result;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i] == "$") {
            if (i + 1 >= tokens.size() || !is_figure(tokens[i + 1], kBracketSigns)) return std::nullopt;
            result.push_back("$ " + std::string(tokens[i + 1]));
            ++i;
        } else if (is_figure(tokens[i], kBracketSigns) || is_currency_amount(tokens[i]) || is_dash_token(tokens[i])) {
            result.emplace_back(tokens[i]);
        } else {
            return std::nullopt;
        }
    }
    return result;
}

// The figures of a phrase that is a run wider than 20 times its size of at
// least three amounts; nothing for any other phrase.
std::optional<std::vector<std::string>> split_figures(const TextItem& phrase) {
    if (!(phrase.width > kMinFigureRunWidth * phrase.font_size) || has_two_letters_in_a_row(phrase.text)) return std::nullopt;
    auto tokens = amount_tokens(phrase.text);
    if (!tokens || tokens->size() < kMinFigures) return std::nullopt;
    return tokens;
}

}  // namespace

Phrases build_phrases(std::span<const TextItem> items) {
    auto lines = group_lines(items);
    Phrases out;
    out.phrases.reserve(items.size());
    out.bounds.reserve(items.size() + 1);
    for (std::size_t line = 0; line + 1 < lines.bounds.size(); ++line) {
        std::size_t k = lines.bounds[line];
        const std::size_t line_end = lines.bounds[line + 1];
        while (k < line_end) {
            const std::size_t begin = k;
            const TextItem& first = items[lines.order[begin]];
            const float size = first.font_size;
            // Find where the phrase ends and how long its text gets, then
            // build the text in one buffer.
            float right = first.x + first.width;
            std::size_t length = first.text.size();
            for (++k; k < line_end && continues_phrase(items[lines.order[k]], items[lines.order[k - 1]], size, right); ++k) {
                const TextItem& e = items[lines.order[k]];
                length += e.text.size() + 1;
                right = e.x + e.width;
            }
            TextItem phrase = clone_text_item(first);
            if (k - begin > 1) phrase.text.reserve(length);
            right = first.x + first.width;
            for (std::size_t m = begin + 1; m < k; ++m) {
                const TextItem& e = items[lines.order[m]];
                if (e.x - right > kWordGapShare * size) phrase.text += ' ';
                phrase.text += e.text;
                right = e.x + e.width;
            }
            phrase.width = right - first.x;
            out.phrases.push_back(std::move(phrase));
            out.bounds.push_back(begin);
        }
    }
    out.bounds.push_back(items.size());
    out.order = std::move(lines.order);
    return out;
}

SplitPhrases split_amount_rows(std::vector<TextItem> phrases) {
    SplitPhrases out;
    // The phrases before the first one that splits move on in one piece;
    // on most pages that is all of them.
    std::size_t first = 0;
    std::optional<std::vector<std::string>> figures;
    while (first < phrases.size() && !(figures = split_figures(phrases[first]))) ++first;
    out.origin.resize(first);
    std::iota(out.origin.begin(), out.origin.end(), std::size_t{0});
    if (first == phrases.size()) {
        out.phrases = std::move(phrases);
        return out;
    }
    out.phrases.reserve(phrases.size());
    out.origin.reserve(phrases.size());
    out.phrases.insert(out.phrases.end(), std::make_move_iterator(phrases.begin()),
                       std::make_move_iterator(phrases.begin() + static_cast<std::ptrdiff_t>(first)));
    for (std::size_t p = first; p < phrases.size(); ++p) {
        TextItem& phrase = phrases[p];
        if (p > first) figures = split_figures(phrase);
        if (!figures) {
            out.phrases.push_back(std::move(phrase));
            out.origin.push_back(p);
            continue;
        }
        float slot = phrase.width / static_cast<float>(figures->size());
        for (std::size_t k = 0; k < figures->size(); ++k) {
            TextItem piece = clone_text_item(phrase);
            piece.text = std::move((*figures)[k]);
            piece.x = phrase.x + static_cast<float>(k) * slot + 0.5f * slot;
            piece.width = kFigureWidthShare * slot;
            out.phrases.push_back(std::move(piece));
            out.origin.push_back(p);
        }
    }
    return out;
}

}  // namespace folioscope
