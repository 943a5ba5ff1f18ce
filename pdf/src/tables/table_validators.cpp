#include "tables/table_validators.hpp"

#include <algorithm>
#include <cmath>
#include <map>

#include "core/unicode_text.hpp"
#include "core/utf8.hpp"
#include "layout/text_measures.hpp"
#include "tables/cell_lines.hpp"
#include "text/figures.hpp"

namespace folioscope {

namespace {

// A page reference piece has at most this many digits.
constexpr std::size_t kMaxPageReferenceDigits = 4;
// A leader cell has at least this many dots; a dotted title ends in as many.
constexpr std::size_t kMinLeaderDots = 3;
// A section number has at most this many digits in a group and this many groups.
constexpr std::size_t kMaxSectionGroupDigits = 3;
constexpr std::size_t kMaxSectionGroups = 6;
// A numbered section listing: at least this many filled last cells, this
// share of them numbers, and this share of rows opening with a section number.
constexpr std::size_t kMinListingEntries = 3;
constexpr float kMinListingNumberShare = 0.7f;
constexpr float kMinSectionRowShare = 0.6f;
// An upper-case key cell is longer than this many bytes.
constexpr std::size_t kMinKeyCellBytes = 3;
// Dates and short codes are at most this many bytes; a date has at least
// this many digits.
constexpr std::size_t kMaxShortCellBytes = 10;
constexpr std::size_t kMinDateDigits = 4;
// Letter-spaced text has at least this many characters.
constexpr std::size_t kMinLetterSpacedChars = 9;
// A grid is a contents listing from this share of contents rows, or with
// at least this many rows and columns a numbered section listing.
constexpr float kMinContentsRowShare = 0.3f;
constexpr std::size_t kMinListingRows = 4;
constexpr std::size_t kMinListingColumns = 2;
// A contents entry holds at most this many page references; a row of
// this many figures is a row of a table.
constexpr std::size_t kMaxContentsReferences = 2;
constexpr std::size_t kMinFigureRowCells = 3;
// Dot leader entries: at least this many filled cells, this share entries.
constexpr std::size_t kMinLeaderCells = 4;
constexpr float kMinLeaderShare = 0.25f;
// Items whose font sizes differ by a ratio under this, on different
// baselines (more than this many points apart), are glued without a space.
constexpr float kSameSizeRatio = 0.85f;
constexpr float kBaselineShift = 1.0f;
// A key-value form: fewer than this many columns, more than this share of
// rows with fewer than this many filled cells, and this share opening with a key.
constexpr std::size_t kMaxFormColumns = 7;
constexpr std::size_t kShortRowCells = 3;
constexpr float kMinShortRowShare = 0.7f;
constexpr float kMinKeyRowShare = 0.5f;
// Grids of fewer rows are consistent. From this many columns a filled count
// within one n-th of the columns of the mode is in band (else within the
// small tolerance), and the rows in band exceed the share.
constexpr std::size_t kMinConsistencyRows = 3;
constexpr std::size_t kWideGridColumns = 16;
constexpr std::size_t kWideToleranceDivisor = 4;
constexpr std::size_t kNarrowTolerance = 2;
constexpr float kWideInBandShare = 0.25f;
constexpr float kNarrowInBandShare = 0.4f;
// Grids of this many columns pass as data once any cell holds text.
constexpr std::size_t kMinDataColumns = 3;
// Over this share of data cells passes loosely, over this share strictly;
// a strict two-column grid passes with cells shorter than this on average.
constexpr float kMinLooseDataShare = 0.2f;
constexpr float kMinStrictDataShare = 0.3f;
constexpr std::size_t kMaxMeanCellBytes = 26;
// Cells of running text: longer than this many bytes; the grid reads as
// text with more than this many filled cells and over these shares of
// broken words, of empty cells (with more rows than the floor), of
// letter-spaced cells, of long cells (or fewer long cells with long means).
constexpr std::size_t kLongCellBytes = 60;
constexpr std::size_t kMinTextCells = 3;
constexpr float kMaxBrokenShare = 0.03f;
constexpr std::size_t kMinSparseRows = 10;
constexpr float kMaxEmptyShare = 0.55f;
constexpr float kMaxSpacedShare = 0.08f;
constexpr float kMaxLongCellShare = 0.3f;
constexpr float kSomeLongCellShare = 0.2f;
constexpr float kMaxMeanTextBytes = 40.0f;

bool is_capital_byte(char c) { return c >= 'A' && c <= 'Z'; }

bool all_bytes(std::string_view text, bool (*allowed)(char)) {
    return std::all_of(text.begin(), text.end(), allowed);
}

bool any_digit(std::string_view text) { return std::any_of(text.begin(), text.end(), is_ascii_digit); }

std::size_t count_byte(std::string_view text, char wanted) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), wanted));
}

float share(std::size_t part, std::size_t whole) {
    return static_cast<float>(part) / static_cast<float>(whole);
}

// "12", "A-3": hyphens, digits and capitals with a digit; or "12, 15, 120":
// pieces of one to four digits split at ", ".
bool is_page_reference_cell(std::string_view t) {
    if (t.empty()) return false;
    if (any_digit(t) &&
        all_bytes(t, [](char c) { return c == '-' || is_ascii_digit(c) || is_capital_byte(c); })) {
        return true;
    }
    std::size_t start = 0;
    while (true) {
        const auto comma = t.find(", ", start);
        const auto piece = t.substr(start, comma == std::string_view::npos ? t.npos : comma - start);
        if (piece.size() > kMaxPageReferenceDigits || !quorvane::is_ascii_digits(piece)) return false;
        if (comma == std::string_view::npos) return true;
        start = comma + 2;
    }
}

// Nothing but dots and white space, at least three dots, and dots more
// than half the bytes.
bool is_leader_cell(std::string_view t) {
    const auto dots = count_byte(t, '.');
    if (dots < kMinLeaderDots || dots <= t.size() / 2) return false;
    for (std::size_t pos = 0; pos < t.size();) {
        const char32_t c = next_code_point(t, pos);
        if (c != U'.' && !is_white_space_char(c)) return false;
    }
    return true;
}

// "Introduction ....": a lettered title, a space, then three or more dots.
bool is_dotted_title_cell(std::string_view t) {
    std::size_t run_start = t.size();
    while (run_start > 0 && t[run_start - 1] == '.') --run_start;
    if (t.size() - run_start < kMinLeaderDots || run_start == 0 || t[run_start - 1] != ' ') return false;
    return contains_letter(trim(t.substr(0, run_start)));
}

bool row_has_entry_cell(const std::vector<std::string>& row) {
    bool letter_before = false;
    for (const auto& cell : row) {
        const auto t = trim(cell);
        if (!t.empty()) {
            if (is_leader_cell(t)) {
                if (letter_before) return true;
            } else if (is_dotted_title_cell(t)) {
                return true;
            }
        }
        letter_before = letter_before || contains_letter(cell);
    }
    return false;
}

// An entry of a contents listing refers to one page, or two (a range); a
// row whose leader runs on to more figures is a row of a table of figures
// whose labels are set with dot leaders.
bool is_contents_row(const std::vector<std::string>& row) {
    const auto references = [&] {
        return static_cast<std::size_t>(std::count_if(
            row.begin(), row.end(), [](const std::string& cell) { return is_page_reference_cell(trim(cell)); }));
    };
    if (!row_has_entry_cell(row)) return false;
    const std::size_t count = references();
    return count >= 1 && count <= kMaxContentsReferences;
}

// "1.2", "3.1.4.": two to six dot-separated groups of one to three digits.
bool is_section_number(std::string_view cell) {
    auto word = quorvane::first_unicode_word(cell);
    while (!word.empty() && word.back() == '.') word.remove_suffix(1);
    std::size_t pieces = 0;
    std::size_t start = 0;
    while (true) {
        const auto dot = word.find('.', start);
        const auto piece = word.substr(start, dot == std::string_view::npos ? word.npos : dot - start);
        if (piece.size() > kMaxSectionGroupDigits || !quorvane::is_ascii_digits(piece)) return false;
        if (++pieces > kMaxSectionGroups) return false;
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    return pieces >= 2;
}

// A row opened by a section number and holding a title: a row of figures
// whose first figure looks like a section number ("0.95") is no entry.
bool row_starts_with_section_number(const std::vector<std::string>& row) {
    const bool titled = std::any_of(row.begin(), row.end(), [](const std::string& cell) { return contains_letter(cell); });
    if (!titled) return false;
    for (const auto& cell : row) {
        const auto t = trim(cell);
        if (!t.empty()) return is_section_number(t);
    }
    return false;
}

bool only_digits_and_white_space(std::string_view t) {
    for (std::size_t pos = 0; pos < t.size();) {
        const char32_t c = next_code_point(t, pos);
        if (!is_ascii_digit(c) && !is_white_space_char(c)) return false;
    }
    return true;
}

// The last column is looked at first: the section numbers ask for a word
// break search in every row.
bool is_numbered_section_listing(const CellGrid& grid) {
    const std::size_t last = grid.front().size() - 1;
    std::size_t nonempty_last = 0;
    std::size_t numeric_last = 0;
    for (const auto& row : grid) {
        if (last >= row.size()) continue;
        const auto t = trim(row[last]);
        if (t.empty()) continue;
        ++nonempty_last;
        if (only_digits_and_white_space(t)) ++numeric_last;
    }
    if (nonempty_last < kMinListingEntries || share(numeric_last, nonempty_last) < kMinListingNumberShare) return false;
    const auto section_rows = static_cast<std::size_t>(std::count_if(grid.begin(), grid.end(), row_starts_with_section_number));
    return share(section_rows, grid.size()) >= kMinSectionRowShare;
}

// "Title ..... 12" or "... 12": dots after a space (or at the start), a
// space, then a number.
bool is_dot_leader_entry(std::string_view t) {
    const auto p = t.find("...");
    if (p == std::string_view::npos) return false;
    if (p > 0 && t[p - 1] != ' ') return false;
    std::size_t run_end = p;
    while (run_end < t.size() && t[run_end] == '.') ++run_end;
    if (run_end >= t.size() || t[run_end] != ' ') return false;
    const auto after = trim(t.substr(run_end));
    if (after.empty() || !any_digit(after)) return false;
    const bool number_only = all_bytes(after, [](char c) {
        return is_ascii_digit(c) || c == ' ' || c == '$' || c == ',' || c == '-' || c == '.';
    });
    if (!number_only) return false;
    const auto before = t.substr(0, p);
    return contains_letter(before) || trim(before).empty();
}

bool is_key_cell(std::string_view t) {
    if (t.empty()) return false;
    if (t.back() == ':') return true;
    if (t.size() <= kMinKeyCellBytes) return false;
    for (std::size_t pos = 0; pos < t.size();) {
        const char32_t c = next_code_point(t, pos);
        if (!is_upper_char(c) && !is_white_space_char(c) && c != U'(' && c != U')') return false;
    }
    return true;
}

bool contains_any(std::string_view t, std::initializer_list<std::string_view> needles) {
    return std::any_of(needles.begin(), needles.end(),
                       [t](std::string_view needle) { return t.find(needle) != t.npos; });
}

bool all_alphanumeric(std::string_view t) {
    for (std::size_t pos = 0; pos < t.size();) {
        if (!is_alphanumeric_char(next_code_point(t, pos))) return false;
    }
    return true;
}

// Numbers, dates, short codes, quantities with units, bracketed numbers and
// temperature ranges.
bool is_data_cell(std::string_view t) {
    if (is_numeric_cell(t)) return true;
    const bool digit = any_digit(t);
    if (t.size() <= kMaxShortCellBytes) {
        const auto digits = static_cast<std::size_t>(std::count_if(t.begin(), t.end(), is_ascii_digit));
        const bool date_chars = all_bytes(t, [](char c) { return is_ascii_digit(c) || c == '/' || c == '-'; });
        if (digits >= kMinDateDigits && contains_any(t, {"/", "-"}) && date_chars) return true;
        if (digit && all_alphanumeric(t)) return true;
    }
    if (digit && contains_any(t, {"\u00B0", "V", "A", "Hz", "mA", "\u00B5", "pin", "MHz", "kHz"})) return true;
    if (digit && contains_any(t, {"("}) && contains_any(t, {")"})) return true;
    return contains_any(t, {"\u00B0C", "\u00B0F"}) && contains_any(t, {"to"});
}

// "S U M M A R Y": letters separated by single spaces, nine characters or more.
bool is_letter_spaced(std::string_view t) {
    std::size_t characters = 0;
    for (std::size_t pos = 0; pos < t.size(); ++characters) {
        const char32_t c = next_code_point(t, pos);
        const bool want_letter = characters % 2 == 0;
        if (want_letter ? !is_letter_char(c) : c != U' ') return false;
    }
    return characters >= kMinLetterSpacedChars && characters % 2 == 1;
}

}  // namespace

// Whether most rows hold three or more figures: a table of figures, though
// its row labels run on in dot leaders, is no contents listing (an entry
// refers to one page).
bool rows_hold_figures(const CellGrid& grid) {
    const auto figure_row = [](const std::vector<std::string>& row) {
        return static_cast<std::size_t>(std::count_if(row.begin(), row.end(), [](const std::string& cell) {
                   return is_numeric_cell(cell);
               })) >= kMinFigureRowCells;
    };
    const auto rows = static_cast<std::size_t>(std::count_if(grid.begin(), grid.end(), figure_row));
    return 2 * rows > grid.size();
}

bool is_toc_like(const CellGrid& grid) {
    if (grid.empty()) return false;
    if (rows_hold_figures(grid)) return false;
    const auto contents_rows = static_cast<std::size_t>(std::count_if(grid.begin(), grid.end(), is_contents_row));
    if (share(contents_rows, grid.size()) >= kMinContentsRowShare) return true;
    if (dot_leader_ratio(grid).first) return true;
    if (grid.size() < kMinListingRows || grid.front().size() < kMinListingColumns) return false;
    return is_numbered_section_listing(grid);
}

std::pair<bool, float> dot_leader_ratio(const CellGrid& grid) {
    std::size_t cells = 0;
    std::size_t entries = 0;
    for (const auto& row : grid) {
        for (const auto& cell : row) {
            const auto t = trim(cell);
            if (t.empty()) continue;
            ++cells;
            if (is_dot_leader_entry(t)) ++entries;
        }
    }
    const float ratio = share(entries, cells);
    return {cells >= kMinLeaderCells && ratio >= kMinLeaderShare, ratio};
}

std::string join_cell_items(std::span<const TextItem* const> items) {
    std::string out;
    bool started = false;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const auto t = trim(items[i]->text);
        if (t.empty()) continue;
        if (!started) {
            out.assign(t);
            started = true;
            continue;
        }
        const TextItem& current = *items[i];
        const TextItem& previous = *items[i - 1];
        const float cur = current.font_size;
        const float prev = previous.font_size;
        const bool sizes_differ = cur / prev < kSameSizeRatio || prev / cur < kSameSizeRatio;
        const bool glued = out.back() == '-' || (t.front() == '-' && !starts_with_minus_number(t)) ||
                           (sizes_differ && std::fabs(current.y - previous.y) > kBaselineShift);
        if (!glued) out += ' ';
        out += t;
    }
    return out;
}

bool is_numeric_cell(std::string_view text) {
    return is_figure(trim(text), kSeparatorSigns);
}

std::size_t count_filled_cells(std::span<const std::vector<std::string>> rows) {
    std::size_t filled = 0;
    for (const auto& row : rows) {
        filled += static_cast<std::size_t>(
            std::count_if(row.begin(), row.end(), [](const std::string& cell) { return !cell.empty(); }));
    }
    return filled;
}

bool looks_like_key_value_form(const CellGrid& grid) {
    if (grid.empty()) return false;
    std::size_t short_rows = 0;
    std::size_t key_rows = 0;
    for (const auto& row : grid) {
        if (count_filled_cells(std::span(&row, 1)) < kShortRowCells) ++short_rows;
        if (!row.empty() && is_key_cell(trim(row.front()))) ++key_rows;
    }
    return grid.front().size() < kMaxFormColumns && share(short_rows, grid.size()) > kMinShortRowShare &&
           share(key_rows, grid.size()) > kMinKeyRowShare;
}

bool column_count_consistency(const CellGrid& grid) {
    if (grid.size() < kMinConsistencyRows) return true;
    std::map<std::size_t, std::size_t> rows_per_count;
    std::vector<std::size_t> counts;
    counts.reserve(grid.size());
    for (const auto& row : grid) {
        counts.push_back(count_filled_cells(std::span(&row, 1)));
        ++rows_per_count[counts.back()];
    }
    std::size_t mode = 0;
    std::size_t best = 0;
    for (const auto& [count, rows] : rows_per_count) {
        if (rows >= best) mode = count, best = rows;  // ascending keys: ties go to the larger count
    }
    const std::size_t c = grid.front().size();
    const std::size_t tolerance = c >= kWideGridColumns ? c / kWideToleranceDivisor : kNarrowTolerance;
    const float threshold = c >= kWideGridColumns ? kWideInBandShare : kNarrowInBandShare;
    const std::size_t low = mode > tolerance ? mode - tolerance : 0;
    const auto in_band = static_cast<std::size_t>(std::count_if(
        counts.begin(), counts.end(), [&](std::size_t n) { return n >= low && n <= mode + tolerance; }));
    return share(in_band, grid.size()) > threshold;
}

bool looks_like_data_grid(const CellGrid& grid, bool strict) {
    const std::size_t columns = grid.empty() ? 0 : grid.front().size();
    // Three or more columns pass once any cell holds text.
    if (columns >= kMinDataColumns) {
        return std::any_of(grid.begin(), grid.end(), [](const std::vector<std::string>& row) {
            return std::any_of(row.begin(), row.end(), [](const std::string& cell) { return !trim(cell).empty(); });
        });
    }
    std::size_t non_empty = 0;
    std::size_t data = 0;
    std::size_t total_length = 0;
    for (const auto& row : grid) {
        for (const auto& cell : row) {
            const auto t = trim(cell);
            if (t.empty()) continue;
            ++non_empty;
            total_length += t.size();
            if (is_data_cell(t)) ++data;
        }
    }
    if (non_empty == 0) return false;
    if (!strict) return share(data, non_empty) > kMinLooseDataShare;
    if (share(data, non_empty) > kMinStrictDataShare) return true;
    return columns == 2 && total_length / non_empty < kMaxMeanCellBytes;
}

bool char_class_ratios_test(const CellGrid& grid) {
    const std::size_t rows = grid.size();
    const std::size_t columns = rows == 0 ? 0 : grid.front().size();
    std::size_t n = 0;
    std::size_t broken = 0;
    std::size_t spaced = 0;
    std::size_t long_cells = 0;
    std::size_t total_length = 0;
    for (const auto& row : grid) {
        for (const auto& cell : row) {
            const auto t = trim(cell);
            if (t.empty()) continue;
            ++n;
            total_length += t.size();
            if (ends_with_hyphenated_letter(t)) ++broken;
            if (is_letter_spaced(t)) ++spaced;
            if (t.size() > kLongCellBytes) ++long_cells;
        }
    }
    if (rows == 0 || rows * columns == 0 || n <= kMinTextCells) return false;
    if (share(broken, n) > kMaxBrokenShare) return true;
    if (rows > kMinSparseRows && 1.0f - share(n, rows * columns) > kMaxEmptyShare) return true;
    if (spaced >= 1 && share(spaced, n) > kMaxSpacedShare) return true;
    if (share(long_cells, n) > kMaxLongCellShare) return true;
    return share(long_cells, n) > kSomeLongCellShare && share(total_length, n) > kMaxMeanTextBytes;
}

}  // namespace folioscope
