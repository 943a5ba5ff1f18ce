// Raw runs to words. All geometry is 32-bit float; a comparison with NaN is
// false, so a NaN position or size never joins a line or a word, and sorts
// use the total order so that every value has its place.
#include "content/word_assembly.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory_resource>
#include <optional>
#include <span>
#include <unordered_map>
#include <utility>

#include "core/unicode_text.hpp"
#include "content/raised_marks.hpp"
#include "content/visual_order.hpp"
#include "text/char_classes.hpp"
#include "text/char_counts.hpp"
#include "text/float_order.hpp"

namespace folioscope {
namespace {

bool is_ascii_capital(char32_t c) { return c >= 'A' && c <= 'Z'; }

// The characters of the text, or none when one of them is CJK.
std::optional<std::size_t> count_chars_without_cjk(std::string_view text) {
    std::size_t n = 0;
    for (std::size_t pos = 0; pos < text.size(); ++n)
        if (is_cjk_char(quorvane::next_code_point(text, pos))) return std::nullopt;
    return n;
}

// The first and the last character of the text once white space is trimmed.
std::optional<char32_t> first_non_white(std::string_view text) {
    return first_char(quorvane::trim(text));
}

std::optional<char32_t> last_non_white(std::string_view text) {
    return last_char(quorvane::trim(text));
}

// Runs whose heights differ by less than this share a line.
constexpr float kSameLineReach = 5.0f;
// On a page turned to bring its text upright (text reading up or down the
// page, vertical writing) a line takes runs within this share of their size too: the
// glyphs of a column set in vertical writing stand within the column's
// width of one another, not on one baseline.
constexpr float kTurnedLineReachShare = 0.5f;

// The lines of a page by height: an ordered index finds the lines within
// reach of a run among a few neighbours instead of walking every line.
class LineIndex {
public:
    // Calls `visit(line, distance)` for each line of the page whose first
    // run's height lies within `reach` of `y` (a finite height).
    template <class Visit>
    void for_each_in_reach(std::uint32_t page, float y, float reach, Visit visit) const {
        const double window = static_cast<double>(reach) + 1.0;
        auto it = index_.lower_bound({page, static_cast<double>(y) - window});
        for (; it != index_.end() && it->first.first == page && it->first.second <= static_cast<double>(y) + window; ++it) {
            const float distance = std::fabs(y - static_cast<float>(it->first.second));
            if (distance < reach) visit(it->second, distance);
        }
    }
    void add(std::uint32_t page, float y, std::size_t line) {
        index_.emplace(std::make_pair(page, static_cast<double>(y)), line);
    }

private:
    // The index's nodes are only ever added, and all go together with the
    // index: they are taken from one growing buffer rather than one by one.
    std::pmr::monotonic_buffer_resource nodes_;
    std::pmr::map<std::pair<std::uint32_t, double>, std::size_t> index_{&nodes_};
};

struct RunLine {
    std::uint32_t page = 0;
    float y = 0.0f;
    std::span<std::size_t> runs;  // positions in the run list, held by the grouping's buffer
    bool right_to_left = false;
    bool raised_marks = false;  // holds reference marks folded in from above
};

// The lines of a run list; every line's positions lie in one buffer, line
// after line, so grouping costs a few allocations however many lines there
// are.
struct RunLines {
    std::vector<std::size_t> positions;
    std::vector<RunLine> lines;
};

// A run whose baseline lies further than this share of the larger size from
// the baselines of runs of a line, and which lies over them along the line
// by more than half its width, is on another line however near the
// baselines are: small type set close (7 pt on a step under 5 pt) would
// otherwise be read as one line, its letters interleaved. Raised accents
// and marks stay nearer; cells staggered over two rows barely overlap.
constexpr float kOtherLineShare = 0.5f;
constexpr float kOtherLineOverlap = 0.5f;
// How many runs of a line, from its last, a run is measured against.
constexpr std::size_t kMaxOverlapChecks = 64;

// The lowest and highest baselines of a line's runs, their largest size, the
// runs chained from the last (`last`, then `previous_in_line` of each run),
// and whether a run near it was set apart from it.
struct LineReach {
    float low = 0.0f;
    float high = 0.0f;
    float largest_size = 0.0f;
    std::size_t last = 0;
    bool set_close = false;
};

float overlap_along(const TextItem& a, const TextItem& b) {
    const float right = a.x + a.width < b.x + b.width ? a.x + a.width : b.x + b.width;
    const float left = a.x > b.x ? a.x : b.x;
    return right - left;
}

// Whether `items[i]`, on baseline `ys[i]`, stands on another line than the
// runs of `line`. Widths are the runs' own (unmeasured runs overlap nothing).
bool sets_apart(const LineReach& line, std::size_t i, const std::vector<TextItem>& items, const std::vector<float>& ys,
                const std::size_t* previous_in_line) {
    const TextItem& run = items[i];
    const float y = ys[i];
    // Most lines hold one baseline: no run of theirs lies that far off.
    const float reach = kOtherLineShare * (line.largest_size > run.font_size ? line.largest_size : run.font_size);
    if (!(y < line.low - reach || y > line.high + reach) || !(run.width > 0.0f)) return false;
    float covered = 0.0f;
    std::size_t k = line.last;
    for (std::size_t checked = 0; checked < kMaxOverlapChecks; ++checked) {
        const TextItem& other = items[k];
        if (other.width > 0.0f && std::fabs(ys[k] - y) > reach) {
            const float overlap = overlap_along(run, other);
            if (overlap > 0.0f) covered += overlap;
        }
        if (previous_in_line[k] == k) break;  // the line's first run
        k = previous_in_line[k];
    }
    return covered > kOtherLineOverlap * run.width;
}

// The line run `i` joins: the first line (in creation order) of its page
// whose first run lies within 5 units of its height, passing over lines it
// stands apart from; among lines set close to another, the nearest. None
// (the count of lines so far) opens a new line. The lines passed over are
// marked as set close, and so is the new line (`set_close`). `plain`: no
// line in reach was set close or passed over, so the next run on the same
// height joins the same line.
struct LineChoice {
    std::size_t line = 0;
    bool set_close = false;
    bool plain = false;
};

LineChoice line_of_run(const LineIndex& index, std::vector<LineReach>& reaches, std::size_t i,
                       const std::vector<TextItem>& items, const std::vector<float>& ys,
                       const std::size_t* previous_in_line, bool turned) {
    const std::size_t none = reaches.size();
    if (!std::isfinite(ys[i])) return {none, false, false};
    const float size_reach = kTurnedLineReachShare * items[i].font_size;
    const float line_reach = turned && size_reach > kSameLineReach ? size_reach : kSameLineReach;
    std::size_t first = none;
    std::size_t nearest = none;
    float nearest_distance = 0.0f;
    bool close_set = false;
    bool passed_over = false;
    index.for_each_in_reach(items[i].page, ys[i], line_reach, [&](std::size_t line, float distance) {
        LineReach& reach = reaches[line];
        close_set = close_set || reach.set_close;
        if (sets_apart(reach, i, items, ys, previous_in_line)) {
            reach.set_close = passed_over = true;
            return;
        }
        if (line < first) first = line;
        if (nearest == none || distance < nearest_distance || (distance == nearest_distance && line < nearest)) {
            nearest = line;
            nearest_distance = distance;
        }
    });
    if (first != none) return {close_set ? nearest : first, false, !close_set && !passed_over};
    return {none, passed_over, !passed_over};
}

// Groups items into lines by the heights `ys` (one per item); `turned`: the
// page was turned to bring its text upright.
RunLines group_into_lines(const std::vector<TextItem>& items, const std::vector<float>& ys, bool turned) {
    RunLines grouped;
    std::vector<std::size_t> line_of(items.size());
    std::vector<LineReach> reaches;
    reaches.reserve(items.size());
    // While the lines are found, the buffer of their positions chains the
    // runs of each line; it is filled with the positions afterwards.
    grouped.positions.resize(items.size());
    std::size_t* const previous_in_line = grouped.positions.data();
    std::vector<std::size_t> line_ends;  // first a count per line, then where each line's positions end
    // A line holds one run at least: room for as many lines as runs saves
    // growing both lists line by line.
    grouped.lines.reserve(items.size());
    line_ends.reserve(items.size());
    LineIndex index;
    LineChoice choice;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const float y = ys[i];
        // Runs mostly follow one another along a line: a run on the height
        // of the one before (on its page) joins that run's line when no line
        // near it is set close; a NaN height equals none.
        const bool follows = i > 0 && choice.plain && y == ys[i - 1] && items[i].page == items[i - 1].page;
        if (follows) {
            choice.set_close = false;
        } else {
            choice = line_of_run(index, reaches, i, items, ys, previous_in_line, turned);
        }
        const std::size_t line = choice.line;
        if (line == grouped.lines.size()) {
            grouped.lines.push_back(RunLine{items[i].page, y, {}});
            line_ends.push_back(0);
            reaches.push_back(LineReach{y, y, items[i].font_size, i, choice.set_close});
            previous_in_line[i] = i;
            if (std::isfinite(y)) index.add(items[i].page, y, line);
        } else {
            LineReach& reach = reaches[line];
            if (y < reach.low) reach.low = y;
            if (y > reach.high) reach.high = y;
            if (items[i].font_size > reach.largest_size) reach.largest_size = items[i].font_size;
            previous_in_line[i] = reach.last;
            reach.last = i;
        }
        line_of[i] = line;
        ++line_ends[line];
    }
    std::size_t start = 0;
    for (std::size_t& end : line_ends) {
        const std::size_t count = end;
        end = start;  // the next free place of the line while filling
        start += count;
    }
    for (std::size_t i = 0; i < items.size(); ++i) grouped.positions[line_ends[line_of[i]]++] = i;
    start = 0;
    for (std::size_t line = 0; line < grouped.lines.size(); ++line) {
        grouped.lines[line].runs = std::span<std::size_t>(grouped.positions.data() + start, line_ends[line] - start);
        start = line_ends[line];
    }
    return grouped;
}

bool line_may_hold_right_to_left(const RunLine& line, const std::vector<TextItem>& runs) {
    return std::any_of(line.runs.begin(), line.runs.end(),
                       [&](std::size_t run) { return may_hold_right_to_left(runs[run].text); });
}

// A line reads right to left by the one test of every stage.
bool is_right_to_left_line(const RunLine& line, const std::vector<TextItem>& runs) {
    return reads_right_to_left(line.runs, [&](std::size_t run) -> std::string_view { return runs[run].text; });
}

// Where a run of a right-to-left line is placed: by its middle. By its left
// edge a mark drawn inside its letter would come before the letter, and by
// its right end an unmeasured run (a quotation mark shown without a width)
// would fall behind the letter it stands before.
float run_middle(const TextItem& run) {
    const float width = estimated_item_width(run);
    return width > 0.0f ? run.x + 0.5f * width : run.x;
}

// Orders a line's runs by x, or right to left by their middles when its
// right-to-left letters outnumber its left-to-right ones. A shown string is
// painted left to right, so the text of each run of such a line is in
// visual order; it is turned into reading order here, before the runs merge
// into words, or every word of more than one glyph would come out reversed.
// The runs of a line that reads left to right keep their visual order until
// they are merged into words (`merge_line`).
void order_line(RunLine& line, std::vector<TextItem>& runs) {
    line.right_to_left = line_may_hold_right_to_left(line, runs) && is_right_to_left_line(line, runs);
    if (!line.right_to_left) {
        sort_stably(line.runs.begin(), line.runs.end(),
                         [&](std::size_t a, std::size_t b) { return total_less(runs[a].x, runs[b].x); });
        return;
    }
    std::vector<std::pair<float, std::size_t>> by_middle;
    by_middle.reserve(line.runs.size());
    for (std::size_t run : line.runs) by_middle.emplace_back(run_middle(runs[run]), run);
    sort_stably(by_middle.begin(), by_middle.end(),
                     [](const auto& a, const auto& b) { return total_less(b.first, a.first); });
    for (std::size_t k = 0; k < by_middle.size(); ++k) line.runs[k] = by_middle[k].second;
    for (std::size_t run : line.runs) runs[run].text = visual_to_logical(runs[run].text);
}

// A line holding more reference marks than this is a row of small figures
// (a table set small), not marks raised over the words below it.
constexpr std::size_t kMaxMarksOnLine = 8;
// How many lines below a mark, nearest first, may be the line it marks:
// lines of other columns stand between on a page of several columns.
constexpr std::size_t kMarkedLineSearch = 16;

float largest_run_size(const RunLine& line, const std::vector<TextItem>& runs) {
    float largest = 0.0f;
    for (std::size_t run : line.runs) largest = std::fmax(largest, runs[run].font_size);
    return largest;
}

float run_end(const TextItem& run) { return run.x + std::fmax(run.width, 0.0f); }

bool ends_in_digit(std::string_view text) { return !text.empty() && text.back() >= '0' && text.back() <= '9'; }

// The lines of a page, ordered, with what finding the line a mark follows
// asks of them: each line's largest size, the largest of its page, and for
// each run of a left-to-right line the furthest end of the runs up to it (the
// end of the word a mark placed after it follows).
struct MarkedLines {
    std::vector<float> line_size;
    std::vector<float> page_size;
    std::vector<float> end_so_far;  // parallel to the grouping's positions
};

MarkedLines measure_lines(const RunLines& grouped, const std::vector<TextItem>& runs) {
    const std::vector<RunLine>& lines = grouped.lines;
    MarkedLines measured{std::vector<float>(lines.size()), std::vector<float>(lines.size()),
                         std::vector<float>(grouped.positions.size(), 0.0f)};
    for (std::size_t k = 0; k < lines.size(); ++k) {
        measured.line_size[k] = largest_run_size(lines[k], runs);
        const std::size_t offset = static_cast<std::size_t>(lines[k].runs.data() - grouped.positions.data());
        float end = -std::numeric_limits<float>::infinity();
        for (std::size_t j = 0; j < lines[k].runs.size(); ++j) {
            end = std::fmax(end, run_end(runs[lines[k].runs[j]]));
            measured.end_so_far[offset + j] = end;
        }
    }
    for (std::size_t first = 0; first < lines.size();) {
        std::size_t last = first;
        float largest = 0.0f;
        for (; last < lines.size() && lines[last].page == lines[first].page; ++last)
            largest = std::fmax(largest, measured.line_size[last]);
        std::fill(measured.page_size.begin() + static_cast<std::ptrdiff_t>(first),
                  measured.page_size.begin() + static_cast<std::ptrdiff_t>(last), largest);
        first = last;
    }
    return measured;
}

// An ordinal ending of one letter ("2" "e") is folded into a line only when
// it touches its figures: raised alone, it is as often a letter of a formula.
constexpr std::size_t kMinFoldedEndingBytes = 2;

// A reference mark, or the ending of an ordinal number of two letters or
// more.
bool is_mark_text(std::string_view text) {
    return is_reference_mark_text(text) ||
           (is_ordinal_ending(text) && text.find_last_not_of(' ') + 1 >= kMinFoldedEndingBytes);
}

std::size_t count_marks(const RunLine& line, const std::vector<TextItem>& runs) {
    return static_cast<std::size_t>(std::count_if(line.runs.begin(), line.runs.end(), [&](std::size_t run) {
        return is_mark_text(runs[run].text);
    }));
}

// Whether the mark at place `at` of its line stands apart from the line's
// other text: the nearest runs on either side that are no marks lie more
// than `reach` away. A mark-only line, or a mark that shares the height of a
// line of another column, stands apart; a figure beside the words of its own
// line does not.
bool stands_apart_on_line(const RunLine& line, std::size_t at, const std::vector<TextItem>& runs, float reach) {
    const TextItem& mark = runs[line.runs[at]];
    for (std::size_t k = at; k-- > 0;) {
        const TextItem& run = runs[line.runs[k]];
        if (is_mark_text(run.text)) continue;
        if (!(run_end(run) < mark.x - reach)) return false;
        break;
    }
    for (std::size_t k = at + 1; k < line.runs.size(); ++k) {
        const TextItem& run = runs[line.runs[k]];
        if (is_mark_text(run.text)) continue;
        return run.x > run_end(mark) + reach;
    }
    return true;
}

// The line (by position in the ordered `lines`) that the mark at place `at`
// of line `mark_line` is raised over: among the lines of its page below it,
// nearest first, within the rise a mark may have, the first left-to-right
// line with a word ending where the mark starts. The content may draw the
// mark anywhere, before or after its line's text, so the lines are searched
// by height, not in the order they were made.
std::optional<std::size_t> line_marked_by(const RunLines& grouped, const MarkedLines& measured, std::size_t mark_line,
                                          std::size_t at, const std::vector<TextItem>& runs) {
    const std::vector<RunLine>& lines = grouped.lines;
    const TextItem& mark = runs[lines[mark_line].runs[at]];
    if (!std::isfinite(mark.y) || !(mark.font_size < kMarkSizeShare * measured.page_size[mark_line]))
        return std::nullopt;
    // The first line of the page below the mark: lines run page by page, each
    // page from the top down.
    const auto below = std::partition_point(lines.begin(), lines.end(), [&](const RunLine& line) {
        return line.page < mark.page || (line.page == mark.page && !total_less(line.y, mark.y));
    });
    const float lowest = mark.y - kMarkRiseShare * measured.page_size[mark_line];
    // The marks before it on its own line ("11," "12") end where it follows.
    std::optional<float> marks_end;
    if (at > 0 && is_mark_text(runs[lines[mark_line].runs[at - 1]].text))
        marks_end = run_end(runs[lines[mark_line].runs[at - 1]]);
    std::size_t tried = 0;
    for (auto it = below; it != lines.end() && it->page == mark.page && it->y >= lowest && tried < kMarkedLineSearch;
         ++it, ++tried) {
        const std::size_t k = static_cast<std::size_t>(it - lines.begin());
        const RunLine& line = *it;
        if (k == mark_line || line.right_to_left || line.runs.empty()) continue;
        if (!stands_apart_on_line(lines[mark_line], at, runs, measured.line_size[k])) continue;
        // The end of the word the mark follows: the furthest end of the runs
        // of the line that start before it.
        const auto before = std::partition_point(line.runs.begin(), line.runs.end(),
                                                 [&](std::size_t run) { return runs[run].x < mark.x; });
        std::optional<float> word_end = marks_end;
        if (before != line.runs.begin()) {
            const auto offset = static_cast<std::size_t>(line.runs.data() - grouped.positions.data()) +
                                static_cast<std::size_t>(before - line.runs.begin());
            const float end = measured.end_so_far[offset - 1];
            word_end = word_end ? std::fmax(*word_end, end) : end;
        }
        if (!word_end) continue;
        if (is_raised_mark_after(mark, line.y, measured.line_size[k], *word_end)) return k;
        // An ordinal ending follows the figures it ends.
        if (before != line.runs.begin() && ends_in_digit(runs[*(before - 1)].text) &&
            is_raised_ending_after(mark, line.y, measured.line_size[k], *word_end))
            return k;
    }
    return std::nullopt;
}

// A reference mark or an ordinal ending raised over the line it was
// assembled in: it may stand nearer another line's height than its own
// line's (a line of another column), and is put into
// lines again by its own line's height.
bool is_raised_on_line(const TextItem& word, float line_y, float line_size) {
    return is_raised_mark_over(word, line_y, line_size) || is_raised_ending_over(word, line_y, line_size);
}

// Moves reference marks raised too far to share a line with the text they
// follow into that text's line, in their place by x, so that the words on
// either side of a mark stay apart and the mark follows the word it marks.
// A mark before a line's first run (the number opening a note) stays where
// it is. The lines are those of one page after another, each ordered.
void fold_raised_marks(RunLines& grouped, const std::vector<TextItem>& runs) {
    std::vector<RunLine>& lines = grouped.lines;
    std::optional<MarkedLines> measured;
    std::vector<std::pair<std::size_t, std::size_t>> moves;  // (line, run) of each mark moved
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].right_to_left) continue;
        const std::size_t marks = count_marks(lines[i], runs);
        if (marks == 0 || marks > kMaxMarksOnLine) continue;
        if (!measured) measured = measure_lines(grouped, runs);
        for (std::size_t at = 0; at < lines[i].runs.size(); ++at) {
            const std::size_t run = lines[i].runs[at];
            if (!is_mark_text(runs[run].text)) continue;
            if (std::optional<std::size_t> line = line_marked_by(grouped, *measured, i, at, runs))
                moves.emplace_back(*line, run);
        }
    }
    if (moves.empty()) return;
    std::vector<bool> moved(runs.size(), false);
    for (const auto& [line, run] : moves) moved[run] = true;
    std::stable_sort(moves.begin(), moves.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::size_t> positions;
    positions.reserve(grouped.positions.size());
    std::vector<std::pair<std::size_t, std::size_t>> extents;  // each kept line's range in `positions`
    std::vector<RunLine> kept;
    auto next_move = moves.begin();
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const std::size_t start = positions.size();
        for (std::size_t run : lines[k].runs)
            if (!moved[run]) positions.push_back(run);
        bool received = false;
        for (; next_move != moves.end() && next_move->first == k; ++next_move) {
            positions.push_back(next_move->second);
            received = true;
        }
        if (positions.size() == start) continue;
        std::stable_sort(positions.begin() + static_cast<std::ptrdiff_t>(start), positions.end(),
                         [&](std::size_t a, std::size_t b) { return total_less(runs[a].x, runs[b].x); });
        kept.push_back(lines[k]);
        kept.back().raised_marks = received;
        extents.emplace_back(start, positions.size());
    }
    grouped.positions = std::move(positions);
    for (std::size_t k = 0; k < kept.size(); ++k)
        kept[k].runs = std::span<std::size_t>(grouped.positions.data() + extents[k].first,
                                              extents[k].second - extents[k].first);
    lines = std::move(kept);
}

// The gap beyond which a space goes between a word and the next run.
float space_threshold(std::optional<char32_t> first, std::optional<char32_t> last, float size) {
    if (first && std::u32string_view(U")],.;}").find(*first) != std::u32string_view::npos) return 0.25f * size;
    if (first && last && is_ascii_capital(*first) && is_ascii_capital(*last)) return 0.18f * size;
    return 0.13f * size;
}

// Runs whose sizes differ by more than this share of the word's do not join it.
constexpr float kJoinSizeShare = 0.2f;

bool joins_word(const TextItem& next, float size, float gap) {
    return std::fabs(next.font_size - size) <= kJoinSizeShare * size && gap <= 0.75f * size && gap >= -0.5f * size;
}

// A line of words that already ends in its space takes no line of words
// set further from it than this share of its size, about one more word
// space: where words follow one another the next starts right after the
// space, and a wider gap holds a column gutter (a justified line ending in
// the space before its next word, beside the line of the next column; its
// spaces widened, what is left of the gutter may be a third of it). A lone
// word, a figure or a dot leader after such a gap (a running head's page
// number after its tab, a form's leader before its field) stays with its
// line.
constexpr float kMaxGapAfterSpaceShare = 0.3f;

// Whether the text reads as words of a line: two or more, letters among
// them (a dot leader or a row of figures does not).
bool reads_as_words(std::string_view text) {
    const std::string_view trimmed = quorvane::trim(text);
    return trimmed.find(' ') != std::string_view::npos && contains_letter(trimmed);
}

// Whether a word of a left-to-right line whose text so far is `joined`
// ends before the run `next`, `gap` away.
bool gap_follows_space(std::string_view joined, const TextItem& next, float gap, float size) {
    return gap > kMaxGapAfterSpaceShare * size && joined.ends_with(' ') && reads_as_words(joined) &&
           reads_as_words(next.text);
}

bool is_blank(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c == ' '; });
}

// Whether a run of a right-to-left line reads left to right: it holds no
// right-to-left letter and more than blanks (a digit, a Latin letter, the
// comma of a number).
bool reads_left_to_right(std::string_view text) { return !is_blank(text) && !holds_right_to_left(text); }

// The text of a word of a right-to-left line made of runs `first` to `last`
// (in the line's order, right to left). A stretch of runs that read left to
// right (a number or a Latin word whose glyphs were placed one by one, blanks
// between them kept) reads left to right inside the right-to-left word, so
// its runs are joined from its leftmost on. `spaced[k]` tells whether a space
// stood between run first + k and the run after it.
std::string right_to_left_word(const RunLine& line, const std::vector<TextItem>& runs, std::size_t first,
                               std::size_t last, const std::vector<bool>& spaced) {
    const auto text_of = [&](std::size_t k) -> std::string_view { return runs[line.runs[k]].text; };
    std::string text;
    const auto add = [&](std::size_t k, bool space) {
        if (space) text += ' ';
        text += text_of(k);
    };
    for (std::size_t k = first; k <= last;) {
        const bool space_before = k > first && spaced[k - 1 - first];
        if (!reads_left_to_right(text_of(k))) {
            add(k, space_before);
            ++k;
            continue;
        }
        std::size_t end = k;  // the stretch's last run, blanks inside it kept
        for (std::size_t m = k + 1; m <= last && (reads_left_to_right(text_of(m)) || is_blank(text_of(m))); ++m) {
            if (reads_left_to_right(text_of(m))) end = m;
        }
        for (std::size_t m = end + 1; m-- > k;) add(m, m == end ? space_before : spaced[m - first]);
        k = end + 1;
    }
    return text;
}

// A smaller run that lies wholly inside a left-to-right word's extent (a
// line of indices or raised figures drawn apart from the words they mark)
// does not cut the word: it is set aside and follows the word as a word of
// its own, and the word's next runs still join it.
bool lies_inside_word(const TextItem& next, float size, float left, float end) {
    return next.font_size < (1.0f - kJoinSizeShare) * size && next.x >= left &&
           next.x + std::fmax(estimated_item_width(next), 0.0f) <= end;
}

// Merges the runs of one ordered line into words. A left-to-right word grows
// to the right: the gap runs from its right end to the next run's x. A
// right-to-left word grows to the left, so its gap runs from the next run's
// right end to the word's left edge; measured the other way, two touching
// glyphs would lie the width of both apart and never join.
// `joined` is a buffer the words of every line are joined in: a word of
// several runs is copied out of it once instead of growing run by run.
void merge_line(const RunLine& line, std::vector<TextItem>& runs, std::vector<TextItem>& words, std::string& joined) {
    std::vector<bool> spaced_after;  // between the runs of a word of a right-to-left line
    std::vector<std::size_t> set_aside;  // positions in the line of runs inside the word
    for (std::size_t i = 0; i < line.runs.size();) {
        TextItem& first = runs[line.runs[i]];
        const float size = first.font_size;
        float end = first.x + estimated_item_width(first);
        float left = first.x;
        joined.assign(first.text);
        std::optional<char32_t> last = last_non_white(first.text);
        spaced_after.clear();
        set_aside.clear();
        std::size_t j = i + 1;
        for (; j < line.runs.size(); ++j) {
            const TextItem& next = runs[line.runs[j]];
            const float gap = line.right_to_left ? left - (next.x + estimated_item_width(next)) : next.x - end;
            if (!joins_word(next, size, gap) || (!line.right_to_left && gap_follows_space(joined, next, gap, size))) {
                if (line.right_to_left || !lies_inside_word(next, size, left, end)) break;
                set_aside.push_back(j);
                continue;
            }
            const bool spaced = gap > space_threshold(first_non_white(next.text), last, size);
            const bool word_gap = spaced || next.text.starts_with(' ') || joined.ends_with(' ');
            // A run-in label ("Definition 1 (Privacy).", "Note:") set in
            // bold or italic before plain text keeps its own item, and so
            // its own style.
            if (word_gap && (last == U'.' || last == U':') &&
                ((first.bold && !next.bold) || (first.italic && !next.italic))) {
                break;
            }
            if (spaced) joined += ' ';
            joined += next.text;
            if (line.right_to_left) spaced_after.push_back(spaced);
            if (auto next_last = last_non_white(next.text)) last = next_last;
            if (line.right_to_left)
                left = next.x;
            else
                end = next.x + estimated_item_width(next);
        }
        if (j > i + 1 && line.right_to_left) joined = right_to_left_word(line, runs, i, j - 1, spaced_after);
        TextItem word = std::move(first);
        if (j > i + 1) {
            word.text.assign(joined);  // a word of one run keeps its own text
        }
        // A right-to-left word inside left-to-right text is painted in visual
        // order, glyph by glyph or word by word as often as in one string:
        // the whole word, its runs joined left to right, is turned into
        // reading order, so its letters and words read as they do on a line
        // of their own.
        if (!line.right_to_left && may_hold_right_to_left(word.text))
            word.text = visual_to_logical_in_left_to_right(word.text);
        if (line.right_to_left) {
            word.width = end - left;
            word.x = left;
        } else {
            word.width = end - word.x;
        }
        words.push_back(std::move(word));
        if (!set_aside.empty()) {
            // Placed by index: one place that appends a word keeps the
            // common path short.
            std::size_t at = words.size();
            words.resize(at + set_aside.size());
            for (std::size_t k : set_aside) {
                TextItem& inside = runs[line.runs[k]];
                inside.width = estimated_item_width(inside);
                words[at++] = std::move(inside);
            }
        }
        i = j;
    }
}

bool is_short_digit_run(std::string_view text) {
    return text.size() <= 4 && (text.empty() || quorvane::is_ascii_digits(text));
}

bool ends_in_letter(std::string_view text) {
    std::optional<char32_t> c = last_char(text);
    return c && is_letter_char(*c);
}

enum class Attachment : std::uint8_t { None, Joined, Spaced };

// The raised ending of an ordinal ("23" "rd") right after its figures: it
// is part of the number ("23rd"), wherever the page's passes later place
// the words around it.
bool is_raised_ordinal_ending(const TextItem& ending, const TextItem& figures) {
    return ends_in_digit(figures.text) && is_raised_ending_over(ending, figures.y, figures.font_size);
}

// A small digit run right after a word: a footnote mark. After a letter it
// joins the word; after a figure or a sign only when raised off the word's
// baseline (digits on it are figures of their own) and written apart from
// the word, with a space.
// A mark folded in from above the line (`folded`, its own y still the
// mark's) is spaced as the page sets it, after a letter too. A raised
// ordinal ending joins the figures it follows.
Attachment attachment_to(const TextItem& digits, const TextItem& word, float largest_size, bool folded) {
    if (!(digits.font_size > 0.0f && digits.font_size < 0.75f * largest_size)) return Attachment::None;
    if (word.text.empty() || !(word.font_size >= 0.75f * largest_size)) return Attachment::None;
    const float gap = digits.x - (word.x + word.width);
    if (!(gap > -0.3f * word.font_size && gap < 0.2f * word.font_size)) return Attachment::None;
    if (is_raised_ordinal_ending(digits, word)) return Attachment::Joined;
    if (!is_short_digit_run(digits.text)) return Attachment::None;
    const bool after_letter = ends_in_letter(word.text);
    if (!folded && after_letter) return Attachment::Joined;
    if (!is_raised_mark_over(digits, word.y, word.font_size)) return Attachment::None;
    if (mark_stands_apart(word, digits)) return Attachment::Spaced;
    // Set close after a sign, a mark stays an item of its own, which the
    // writer joins: the sign often has its own item after the mark.
    return after_letter ? Attachment::Joined : Attachment::None;
}

float largest_font_size(const RunLine& line, const std::vector<TextItem>& words) {
    float largest = 0.0f;
    for (std::size_t k = 0; k < line.runs.size(); ++k)
        largest = k == 0 ? words[line.runs[k]].font_size : std::fmax(largest, words[line.runs[k]].font_size);
    return largest;
}

// Attaches footnote marks: the words are put into lines again, by the
// heights in `line_ys` (a word's own y, or for a small mark the height of the
// line it was assembled in), each line's words taken left to right.
// `folded`: the word is a reference mark folded into a line from above it.
std::vector<TextItem> attach_digits(std::vector<TextItem> words, const std::vector<float>& line_ys,
                                    const std::vector<bool>& folded, bool turned) {
    RunLines grouped = group_into_lines(words, line_ys, turned);
    std::vector<TextItem> result;
    result.reserve(words.size());
    for (RunLine& line : grouped.lines) {
        sort_stably(line.runs.begin(), line.runs.end(),
                         [&](std::size_t a, std::size_t b) { return total_less(words[a].x, words[b].x); });
        const float largest = largest_font_size(line, words);
        const std::size_t line_start = result.size();
        for (std::size_t position : line.runs) {
            TextItem& word = words[position];
            const Attachment attachment = !(largest < 1.0f) && result.size() > line_start
                                              ? attachment_to(word, result.back(), largest, folded[position])
                                              : Attachment::None;
            if (attachment == Attachment::None) {
                result.push_back(std::move(word));
                continue;
            }
            TextItem& previous = result.back();
            if (attachment == Attachment::Spaced && !previous.text.ends_with(' ')) previous.text += ' ';
            // An ending shown with the spaces after it ("th  ") ends at its
            // last letter: the gap to the next word stays the page's.
            const std::string_view text = std::string_view(word.text).substr(0, word.text.find_last_not_of(' ') + 1);
            previous.text += text;
            const float shown = static_cast<float>(text.size()) / static_cast<float>(word.text.size());
            previous.width = word.x + (word.width > 0.0f ? word.width * shown : 0.0f) - previous.x;
        }
    }
    return result;
}


// A dot leader: at least this many full stops in a row (three are an
// ellipsis, which may close up to a word).
constexpr std::size_t kMinLeaderDots = 4;

// A dot leader stands apart from the text on either side: "Adjustments....15"
// drawn as a word, a leader set with character spacing and a page number is
// three words, as its gaps show on the page.
void space_dot_leaders(std::string& text) {
    if (text.find("....") == std::string::npos) return;
    std::string spaced;
    spaced.reserve(text.size() + 4);
    for (std::size_t i = 0; i < text.size();) {
        std::size_t end = i;
        while (end < text.size() && text[end] == '.') ++end;
        if (end - i < kMinLeaderDots) {
            spaced.append(text, i, std::max(end - i, std::size_t{1}));
            i = std::max(end, i + 1);
            continue;
        }
        if (!spaced.empty() && spaced.back() != ' ') spaced += ' ';
        spaced.append(text, i, end - i);
        if (end < text.size() && text[end] != ' ') spaced += ' ';
        i = end;
    }
    text = std::move(spaced);
}

}  // namespace

float shown_string_width(std::string_view bytes, const FontWidths& font, float font_size, float char_spacing,
                         float word_spacing) {
    float sum = 0.0f;
    std::size_t codes = 0;
    std::size_t spaces = 0;
    for_each_code(bytes, font, [&](std::uint16_t code) {
        sum += static_cast<float>(width_of_code(font, code));
        ++codes;
        spaces += code == 32 ? 1 : 0;
    });
    return char_spacing * static_cast<float>(codes) + font_size * (sum * font.scale) +
           word_spacing * static_cast<float>(spaces);
}

float estimated_item_width(const TextItem& item) {
    const float width = item.width;
    const float size = item.font_size;
    if (width <= 0.0f || size <= 0.0f || item.text.find(' ') == std::string::npos) return width;
    const std::optional<std::size_t> chars = count_chars_without_cjk(item.text);
    if (!chars || *chars == 0) return width;
    const auto n = static_cast<float>(*chars);
    if (!(width / n > 0.85f * size)) return width;
    return std::fmin(size * n * 0.6f, width);
}

std::vector<TextItem> assemble_words(std::vector<TextItem> runs, bool turned) {
    if (runs.empty()) return runs;
    std::vector<float> ys(runs.size());
    for (std::size_t i = 0; i < runs.size(); ++i) ys[i] = runs[i].y;
    RunLines grouped = group_into_lines(runs, ys, turned);
    std::vector<RunLine>& lines = grouped.lines;
    for (RunLine& line : lines) order_line(line, runs);
    if (lines.size() > 1)
        std::stable_sort(lines.begin(), lines.end(), [](const RunLine& a, const RunLine& b) {
            if (a.page != b.page) return a.page < b.page;
            return total_less(b.y, a.y);
        });
    fold_raised_marks(grouped, runs);
    std::vector<TextItem> words;
    words.reserve(runs.size());
    // The heights the words are put into lines by for the footnote marks:
    // their own, but on a line that marks were folded into, the marks and
    // endings raised over it take the line's, so that they stay on it even
    // where another line (of another column) stands nearer their own height.
    ys.clear();
    std::vector<bool> folded;
    std::string joined;
    for (const RunLine& line : lines) {
        const std::size_t first_word = words.size();
        const float line_size = largest_run_size(line, runs);
        merge_line(line, runs, words, joined);
        for (std::size_t k = first_word; k < words.size(); ++k) {
            const bool from_above = line.raised_marks && !(std::fabs(words[k].y - line.y) < kSameLineReach);
            folded.push_back(from_above);
            const bool mark_on_line = line.raised_marks && is_raised_on_line(words[k], line.y, line_size);
            ys.push_back(from_above || mark_on_line ? line.y : words[k].y);
        }
    }
    for (TextItem& word : words) space_dot_leaders(word.text);
    if (words.size() < 2) return words;
    return attach_digits(std::move(words), ys, folded, turned);
}

}  // namespace folioscope
