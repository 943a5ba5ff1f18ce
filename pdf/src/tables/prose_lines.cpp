#include "tables/prose_lines.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <string_view>

#include "layout/text_measures.hpp"
#include "text/figures.hpp"

namespace folioscope {

namespace {

constexpr float kLineReach = 3.0f;     // baselines this close share a line
constexpr float kPhraseGap = 1.5f;     // wider gaps, in font sizes, break a line
constexpr float kProseCover = 0.45f;   // share of the span a prose line covers
constexpr float kMarkReach = 0.7f;     // marks this close, in font sizes, ride on a line
// A line of at least this many figures, with at most this many words (of
// two letters or more) for each figure, is a row of a table (one running
// beside or across the columns).
constexpr std::size_t kMinFigureRowPieces = 3;
constexpr float kMaxWordsPerFigure = 0.5f;

std::optional<std::size_t> span_of_centre(std::span<const ColumnSpan> spans, float centre) {
    for (std::size_t s = 0; s < spans.size(); ++s) {
        if (spans[s].left <= centre && centre <= spans[s].right) return s;
    }
    return std::nullopt;
}

bool has_two_letters(std::string_view word) {
    std::size_t letters = 0;
    for (std::size_t pos = 0; pos < word.size() && letters < 2;) {
        if (is_letter_char(next_code_point(word, pos))) ++letters;
    }
    return letters >= 2;
}

// A line of figures with few words beside them: a row of a table. A
// sentence giving a date and a number ("1860, dated June 12, 2020") has
// as many words as figures.
bool is_row_of_figures(std::span<const TextItem* const> line) {
    std::size_t words = 0;
    std::size_t figures = 0;
    for (const TextItem* item : line) {
        std::string_view text = item->text;
        for (std::size_t start = 0; start < text.size();) {
            const std::size_t end = std::min(text.find(' ', start), text.size());
            const std::string_view word = text.substr(start, end - start);
            if (is_figure(word, kCurrencyAndRangeSigns)) ++figures;
            else if (has_two_letters(word)) ++words;
            start = end + 1;
        }
    }
    return figures >= kMinFigureRowPieces && static_cast<float>(words) <= kMaxWordsPerFigure * static_cast<float>(figures);
}

// One line of one span: its pieces in left-to-right order.
bool reads_as_prose_line(std::span<const TextItem* const> line, const ColumnSpan& span) {
    if (is_row_of_figures(line)) return false;
    float reach = right_end(*line.front());
    for (std::size_t k = 1; k < line.size(); ++k) {
        const float size = std::fmax(line[k]->font_size, line[k - 1]->font_size);
        if (line[k]->x - reach > kPhraseGap * size) return false;
        reach = std::fmax(reach, right_end(*line[k]));
    }
    const float left = std::fmax(line.front()->x, span.left);
    const float right = std::fmin(reach, span.right);
    return right - left >= kProseCover * (span.right - span.left);
}

// The lines of each span, top first: members placed[begin, end).
struct SpanLine {
    std::size_t span;
    std::size_t begin;
    std::size_t end;
    float y;
    float size;
    bool prose;
};

// Marks that ride on a prose line (raised or lowered pieces: superscripts,
// accents, primes) form lines of their own a few points off it; they belong
// to the prose line beside them.
void join_marks_to_prose(std::vector<SpanLine>& lines) {
    std::vector<bool> beside(lines.size(), false);
    for (std::size_t l = 0; l < lines.size(); ++l) {
        if (lines[l].prose) continue;
        for (std::size_t other : {l - 1, l + 1}) {
            if (other >= lines.size() || !lines[other].prose || lines[other].span != lines[l].span) continue;
            if (std::fabs(lines[other].y - lines[l].y) < kMarkReach * lines[other].size) beside[l] = true;
        }
    }
    for (std::size_t l = 0; l < lines.size(); ++l) lines[l].prose = lines[l].prose || beside[l];
}

}  // namespace

std::vector<bool> items_on_prose_lines(std::span<const TextItem> items, std::span<const ColumnSpan> spans) {
    struct Placed {
        std::size_t span;
        const TextItem* item;
        std::size_t index;
    };
    std::vector<Placed> placed;
    placed.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (std::isnan(items[i].y)) continue;
        if (auto span = span_of_centre(spans, centre_x(items[i]))) placed.push_back({*span, &items[i], i});
    }
    // By span, then from the top of the page down.
    sort_stably(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
        return a.span != b.span ? a.span < b.span : a.item->y > b.item->y;
    });
    std::vector<SpanLine> lines;
    for (std::size_t k = 0; k < placed.size(); ++k) {
        const bool new_line = lines.empty() || placed[k].span != lines.back().span ||
                              !(std::fabs(lines.back().y - placed[k].item->y) < kLineReach);
        if (new_line) lines.push_back({placed[k].span, k, k, placed[k].item->y, 0.0f, false});
        lines.back().end = k + 1;
        lines.back().size = std::fmax(lines.back().size, placed[k].item->font_size);
    }
    std::vector<const TextItem*> line;
    for (auto& span_line : lines) {
        line.clear();
        for (std::size_t k = span_line.begin; k < span_line.end; ++k) line.push_back(placed[k].item);
        sort_stably(line.begin(), line.end(), [](const TextItem* a, const TextItem* b) { return total_less(a->x, b->x); });
        span_line.prose = reads_as_prose_line(line, spans[span_line.span]);
    }
    join_marks_to_prose(lines);
    std::vector<bool> prose(items.size(), false);
    for (const auto& span_line : lines) {
        if (!span_line.prose) continue;
        for (std::size_t k = span_line.begin; k < span_line.end; ++k) prose[placed[k].index] = true;
    }
    return prose;
}

}  // namespace folioscope
